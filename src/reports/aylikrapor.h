#pragma once
// "Aylık Prim Raporu": each crew chief's premiums month by month over a year.

#include <QPointer>

#include "reports/yearreport.h"

class TFrm_AylikRapor : public YearReport
{
    Q_OBJECT
public:
    explicit TFrm_AylikRapor(QWidget *parent = nullptr) : YearReport("TFrm_AylikRapor", parent) {}
};

extern QPointer<TFrm_AylikRapor> Frm_AylikRapor;
void openAylikRapor();
