#pragma once
// "Aylık Sefer Raporu": each crew chief's trips month by month over a year.

#include <QPointer>

#include "reports/yearreport.h"

class TFrm_AylikRapor2 : public YearReport
{
    Q_OBJECT
public:
    explicit TFrm_AylikRapor2(QWidget *parent = nullptr) : YearReport("TFrm_AylikRapor2", parent) {}
};

extern QPointer<TFrm_AylikRapor2> Frm_AylikRapor2;
void openAylikRapor2();
