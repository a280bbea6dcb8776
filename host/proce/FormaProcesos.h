#pragma once

#include "runtime/RunState.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace Ui { class FrmFormaProcesos; }
namespace controls { class TQNotas; class TQVDBQbe; }
namespace data { class SClientDataSet; class SDCOMConnection; class SDataSource; }
namespace ui { class TSaveDialog; }

/// The base of every process form: the top band with the form's title, main menu, company
/// selector and logo; the work area (a scroll box) where the derived form puts its
/// controls; the button panel with the query-by-example button and the accept, cancel and
/// help buttons; the progress bar; the status panel; and the data components every process
/// uses: the remote connection DCOMCnction, the company record CdsGnEmpre, the companies of
/// the selector QryGnUempr, a general-purpose CdsTemporal and the data source DtsFrm.
///
/// Two-phase creation: construct (the layout is built, nothing connects), then the creator
/// calls FormCreate(). A derived form overrides FormCreate and calls the base one last.
/// Handlers are virtual and bound by name to the components that raise them; an error a
/// handler raises goes to the application's exception handling (ui::runHandler).
///
/// FormCreate connects DCOMCnction to the application server named by the session
/// (gStServerGUID / gStServerName when set, else the design-time values), opens
/// CdsGnEmpre on the current company (the low 16 bits of the application's tag) through the
/// provider "DtsPTemporal" with the company as a parameter, fills the company selector and
/// the status panel.
///
/// The company selector takes only companies of GN_EMPRE: choosing any other item (the
/// session's company when the table lacks it) gives back the current company with the
/// warning "La empresa N no está registrada en GN_EMPRE".
///
/// Errors: FormCreate passes on what the connection and the data sets raise
/// (rt::EDatabaseError: no server, a database that is not reachable, a provider error);
/// the form is then not usable and its creator frees it.
class TFrmFormaProcesos : public QWidget {
    Q_OBJECT
public:
    explicit TFrmFormaProcesos(QWidget* parent = nullptr);
    ~TFrmFormaProcesos() override;

    /// Creation work of the base form (see the class comment).
    virtual void FormCreate(QObject* Sender = nullptr);
    /// Base handling of a change of company: re-reads the company record and the status.
    virtual void cmbEmpresaChange(QObject* Sender);
    /// Base accept: nothing to run (a derived form does the process).
    virtual void BitBtnAceptaClick(QObject* Sender);
    /// Cancel: closes the process window (the host's window when the form is embedded).
    virtual void BitBtnCancelaClick(QObject* Sender);
    /// Help: shows the program code and the form's title.
    virtual void BitBtnAyudaClick(QObject* Sender);

    /// Resize the form (the host's embedding area changed).
    void CambiarTamano(int32_t pInAncho, int32_t pInAlto);
    void CambiarAltura(int32_t pInAlto);

    // ---- components ----
    data::SDCOMConnection* DCOMCnction() const { return mDCOMCnction; }
    data::SClientDataSet* CdsGnEmpre() const { return mCdsGnEmpre; }
    data::SClientDataSet* CdsTemporal() const { return mCdsTemporal; }
    data::SClientDataSet* QryGnUempr() const { return mQryGnUempr; }
    data::SDataSource* DtsFrm() const { return mDtsFrm; }
    ui::TSaveDialog* Exportar() const { return mExportar; }

    QFrame* PnlFrmPrncpal() const;
    QFrame* Panel2() const;
    QScrollArea* ScBFrm() const;
    /// The work area inside ScBFrm, where derived forms place their controls.
    QWidget* AreaTrabajo() const;
    QFrame* PnlOkCancel() const;
    controls::TQVDBQbe* QVDBQbe1() const;
    QPushButton* BitBtnAcepta() const;
    QPushButton* BitBtnCancela() const;
    QPushButton* BitBtnAyuda() const;
    QFrame* Panel3() const;
    QProgressBar* ProgressBar1() const;
    QFrame* PnlStatus() const;
    QFrame* GridPanel1() const;
    QFrame* PnlMenu() const;
    controls::TQNotas* NotasQuorvat() const;
    QFrame* PnlQuorvaT() const;
    QLabel* ImgQuorvaT() const;
    QMenuBar* MnMnuPrincipal() const;
    QComboBox* cmbEmpresa() const;

    /// The least size of the window the form is embedded in, at which none of its
    /// controls is hidden (empty: no least size). The base asks for none. A least width
    /// under the design's lets the form be narrower than drawn: the controls anchored for
    /// it (anclarAngosto) give up the difference, and so do the bands' company box, title
    /// and status panel.
    virtual QSize tamanoMinimo() const { return QSize(); }

    /// What the form's last run did: empty before any, and from the moment a press starts
    /// the operator's next piece of work (a check that stops a press leaves its outcome);
    /// batch mode tells it after the final message.
    const rt::RunResult& resultadoCorrida() const { return mResultadoCorrida; }

protected:
    rt::RunResult mResultadoCorrida;

    void resizeEvent(QResizeEvent* e) override;
    /// Gives the embedding window the form's least size, and brings a window larger than
    /// its screen's free area down to it (not below the least size).
    void showEvent(QShowEvent* e) override;
    /// Enter on a focused button presses it, as Space does.
    void keyPressEvent(QKeyEvent* e) override;
    /// Places the base bands for the current size (top band, main panel, status), and
    /// sizes the work area: never below its design height nor below the width the least
    /// size allows, else as large as ScBFrm.
    void ubicarBandas();
    /// Keeps a control of the work area at its design distance from the given edges of
    /// the work area when the area grows (the platform's anchors): anchored on opposite
    /// edges it grows with the area, on the right or bottom edge alone it moves with it.
    void anclar(QWidget* control, Qt::Edges edges);
    /// How a control follows the work area when the area is narrower than its design (the
    /// least size allows it): anchored on both sides it gives up the width, on the right
    /// alone it moves left; without right it stays. A control inside one that gives up
    /// width follows that one the same way. At the design width and above the control
    /// follows anclar (or stays where drawn). Only the horizontal edges count.
    void anclarAngosto(QWidget* control, Qt::Edges edges);

private:
    void abrirEmpresa();
    void llenarEmpresas();
    void mostrarEstado();
    void empresaElegida(int index);
    void volverAEmpresa(int code);

    struct Ancla {
        QWidget* control;
        QRect diseno;
        Qt::Edges edges;
        Qt::Edges angosto;  // the horizontal edges below the design width
    };
    Ancla& ancla(QWidget* control);
    void aplicarAnclas();
    /// The least width of the form: the design's unless the least size asks for less.
    int anchoMinimo() const;

    std::unique_ptr<Ui::FrmFormaProcesos> ui;
    QSize mAreaDiseno;
    int mAnchoDiseno = 0;
    // The bands' controls as drawn: below the design width they give up width or move.
    QRect mNotasDiseno, mEmpresaDiseno, mEstadoEmpresaDiseno, mEstadoConexionDiseno, mEstadoFechaDiseno;
    QList<Ancla> mAnclas;
    data::SDCOMConnection* mDCOMCnction;
    data::SClientDataSet* mCdsTemporal;
    data::SClientDataSet* mQryGnUempr;
    data::SClientDataSet* mCdsGnEmpre;
    data::SDataSource* mDtsFrm;
    ui::TSaveDialog* mExportar;
    QObject* mApplicationEvents;
    QObject* mPBJustOne1;
    QList<int> mEmpresas;  // the companies of GN_EMPRE the selector offers
};
