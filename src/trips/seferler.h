#pragma once
// The trip list: the trips of a date range, optionally narrowed by a document number, in a
// read-only grid with totals; every other trip operation starts here.

#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <utility>

class DataSource;
class Dataset;
class DatasetModel;
class GridView;
class QueryRecord;
namespace tablecommands {
class Commands;
}

namespace Ui {
class TFrm_Seferler;
}

class TFrm_Seferler : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Seferler(QWidget *parent = nullptr);
    ~TFrm_Seferler() override;

    QueryRecord *Tbl_Sorgu;
    DataSource *Ds_Sorgu;
    Dataset *Tbl_Liste;
    DataSource *Ds_Liste;
    GridView *cxGridDBBandedTableView1;

    // The first and last day of the month of `day`.
    static std::pair<QDate, QDate> monthOf(const QDate &day);
    // The layout file: Ayarlar/Seferler beside the program.
    static QString layoutFile();

    void done(int r) override;
    // The list's query runs again and the grid returns to the trip it focused (nothing when
    // the list is not open).
    void rereadKeepingFocus();
    // Print, PDF and .xlsx of the listed rows, from the grid's context menu and Ctrl+P.
    tablecommands::Commands *tableCommands() const { return m_tableCommands; }
    // Lists the trips of these days (no document number), as after an import.
    void listRange(const QDate &first, const QDate &last);

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void cxButton2Click();  // Listele
    void cxButton1Click();  // Sefer Ekle
    void cxButton25Click(); // Düzenle
    void cxButton36Click(); // Kopyala
    void cxButton3Click();  // İncele
    void cxButton4Click();  // Sil
    void cxButton6Click();  // Kayıt Ara
    void cxButton26Click(); // Excel'e Aktar >>
    void cxButton7Click();  // Kolon Gizle/Göster
    void cxButton8Click();  // Toplu Sefer Ekle
    void importTrips();     // Dosyadan Sefer Aktar... (context menu, Ctrl+I)

    void configureGrid();
    void setFocusOrder();
    QString listSql(bool byDocument, bool byDate);
    int documentNumberLength();
    bool takeTypedText();
    QVariant focusedId() const;
    bool findTrip(const QVariant &id, bool fresh);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    std::unique_ptr<Ui::TFrm_Seferler> ui;
    DatasetModel *m_model = nullptr;
    int m_documentNumberLength = 0;
    // What the last listing asked for, for the title of printed pages.
    QString m_listedRange;
    tablecommands::Commands *m_tableCommands = nullptr;
    bool m_shown = false;
    bool m_closed = false;
};

extern QPointer<TFrm_Seferler> Frm_Seferler;
void openSeferler();
