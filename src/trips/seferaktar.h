#pragma once
// Trips taken from a plant's ticket export (CSV, .xlsx, .xls): the file is chosen and
// previewed, its columns matched to the trip columns, every row checked, and the rows chosen
// stored in one go through the trip dataset the bulk entry writes.

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

namespace import {
class TripImport;
}
class QComboBox;

namespace Ui {
class TFrm_SeferAktar;
}

class TFrm_SeferAktar : public QDialog
{
    Q_OBJECT
public:
    // `afterImport` runs with the first and last date of the trips stored, before the window
    // closes.
    using AfterImport = std::function<void(const QDate &first, const QDate &last)>;
    explicit TFrm_SeferAktar(QWidget *parent = nullptr, AfterImport afterImport = {});
    ~TFrm_SeferAktar() override;

    // The file as if typed and confirmed.
    void openFile(const QString &path);
    import::TripImport *engine() const { return m_import.get(); }

    void reject() override;

private:
    void FormCreate();
    void ed_dosyaReturnPressed();
    void btn_gozatClick();
    void readOptionsChanged();
    void chk_baslikClick();
    void mappingChanged(int target, int fileColumn);
    void btn_denetleClick();
    void btn_aktarClick();
    void btn_iptalClick();

    void showFile();
    void showPreview();
    void showMapping();
    void showCheck();
    void updateAktar();
    bool runStep(const std::function<bool(const std::function<bool(qint64, qint64)> &)> &step);
    void setBusy(bool busy);

    std::unique_ptr<Ui::TFrm_SeferAktar> ui;
    std::unique_ptr<import::TripImport> m_import;
    QList<QComboBox *> m_mappingBoxes;
    AfterImport m_afterImport;
    bool m_busy = false;
    bool m_cancelled = false;
    bool m_showing = false; // controls being filled: their signals are not the clerk's
};

extern QPointer<TFrm_SeferAktar> Frm_SeferAktar;
void openSeferAktar();
void openSeferAktarThen(TFrm_SeferAktar::AfterImport afterImport);
