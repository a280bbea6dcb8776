#include "FormaProcesos.h"

#include "ui_FormaProcesos.h"

#include "SessionGlobals.h"

#include "controls/Glyphs.h"
#include "controls/QNotas.h"
#include "controls/QVDBQbe.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "runtime/DateTime.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/SaveDialog.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace {

const QString kProveedorTemporal = QStringLiteral("DtsPTemporal");
// The marker :PSM_COD_EMPR must keep the name of the parameter created in the constructor and set
// in abrirEmpresa.
const QString kSqlEmpresa = QStringLiteral(
    "SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR");
const QString kSqlEmpresas = QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE ORDER BY COD_EMPR");

constexpr int kAltoBandaSuperior = 63;
constexpr int kAnchoLogo = 186;
// Room a window manager's frame takes around a window, left out when a window is brought
// down to its screen's free area.
const QSize kMarcoVentana(16, 48);

// The layout is in pixels as drawn for 8-point Tahoma at 96 dpi; a pixel size keeps the
// texts inside their places whatever the screen's dpi.
QFont fuenteDelFormulario() {
    QFont f;
    // Tried in order: the later families serve systems without Tahoma.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    f.setStretch(QFont::SemiCondensed);
    f.setPixelSize(11);
    return f;
}

// Gives the data sets their common settings; the constructor adds the server and the query text,
// without which they cannot be opened.
data::SClientDataSet* nuevoDataSet(QObject* owner, const QString& name) {
    auto* ds = new data::SClientDataSet(owner);
    ds->Name(name);
    ds->ProviderName = kProveedorTemporal;
    ds->Company = 0;
    ds->SAuditFields = false;
    return ds;
}

} // namespace

TFrmFormaProcesos::TFrmFormaProcesos(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::FrmFormaProcesos>()) {
    // The operator reads Spanish, Qt's own dialogs and buttons included.
    ui::installSpanish();
    ui->setupUi(this);
    setFont(fuenteDelFormulario());
    mAreaDiseno = ui->ScBFrmContenido->size();
    mAnchoDiseno = width();
    mNotasDiseno = ui->NotasQuorvat->geometry();
    mEmpresaDiseno = ui->cmbEmpresa->geometry();
    mEstadoEmpresaDiseno = ui->LStatusEmpresa->geometry();
    mEstadoConexionDiseno = ui->LStatusConexion->geometry();
    mEstadoFechaDiseno = ui->LStatusFecha->geometry();

    mDCOMCnction = new data::SDCOMConnection(this);
    mDCOMCnction->Name(QStringLiteral("DCOMCnction"));
    mCdsTemporal = nuevoDataSet(this, QStringLiteral("CdsTemporal"));
    mQryGnUempr = nuevoDataSet(this, QStringLiteral("QryGnUempr"));
    mCdsGnEmpre = nuevoDataSet(this, QStringLiteral("CdsGnEmpre"));
    for (auto* ds : {mCdsTemporal, mQryGnUempr, mCdsGnEmpre}) ds->RemoteServer = mDCOMCnction;
    mQryGnUempr->CommandText = kSqlEmpresas;
    mCdsGnEmpre->CommandText = kSqlEmpresa;
    mCdsGnEmpre->SQL = QStringList{kSqlEmpresa};
    mCdsGnEmpre->Params().CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"));
    mDtsFrm = new data::SDataSource(this);
    mDtsFrm->setObjectName(QStringLiteral("DtsFrm"));
    mExportar = new ui::TSaveDialog(this);
    mExportar->setObjectName(QStringLiteral("Exportar"));
    mExportar->Title = QStringLiteral("Exportar");
    mApplicationEvents = new QObject(this);
    mApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));
    mPBJustOne1 = new QObject(this);
    mPBJustOne1->setObjectName(QStringLiteral("PBJustOne1"));

    ui->GridPanel1->setStyleSheet(QStringLiteral(
        "#GridPanel1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dde8f4);"
        " border-bottom: 1px solid #9fb4cc; }"));
    ui->ImgQuorvaT->setPixmap(controls::quorvatLogo(ui->ImgQuorvaT->size()));
    ui->QVDBQbe1->setIcon(controls::queryGlyph());
    ui->BitBtnAcepta->setIcon(controls::acceptGlyph());
    ui->BitBtnCancela->setIcon(controls::cancelGlyph());
    ui->BitBtnAyuda->setIcon(controls::helpGlyph());

    // A menu bar outside a layout stretches itself over its parent: give it one.
    auto* zonaMenu = new QWidget(ui->PnlMenu);
    zonaMenu->setObjectName(QStringLiteral("ZonaMenu"));
    zonaMenu->setGeometry(4, 38, 300, 22);
    auto* filaMenu = new QHBoxLayout(zonaMenu);
    filaMenu->setContentsMargins(0, 0, 0, 0);
    filaMenu->addWidget(ui->MnMnuPrincipal);
    filaMenu->addStretch();
    QMenu* proceso = ui->MnMnuPrincipal->addMenu(QStringLiteral("&Proceso"));
    proceso->addAction(QStringLiteral("&Aceptar"), this, [this] { ui->BitBtnAcepta->click(); });
    proceso->addSeparator();
    proceso->addAction(QStringLiteral("&Salir"), this, [this] { ui->BitBtnCancela->click(); });
    QMenu* ayuda = ui->MnMnuPrincipal->addMenu(QStringLiteral("A&yuda"));
    ayuda->addAction(QStringLiteral("&Acerca de..."), this, [this] { ui->BitBtnAyuda->click(); });

    // Handlers are bound by name and dispatched virtually, so a derived form's replaces them.
    connect(ui->BitBtnAcepta, &QAbstractButton::clicked, this,
            [this] { ui::runHandler([this] { BitBtnAceptaClick(ui->BitBtnAcepta); }); });
    connect(ui->BitBtnCancela, &QAbstractButton::clicked, this,
            [this] { ui::runHandler([this] { BitBtnCancelaClick(ui->BitBtnCancela); }); });
    connect(ui->BitBtnAyuda, &QAbstractButton::clicked, this,
            [this] { ui::runHandler([this] { BitBtnAyudaClick(ui->BitBtnAyuda); }); });
    connect(ui->cmbEmpresa, &QComboBox::activated, this, &TFrmFormaProcesos::empresaElegida);
}

TFrmFormaProcesos::~TFrmFormaProcesos() {
    // Data sets first: they name the connection as their server.
    for (auto* ds : {mCdsGnEmpre, mQryGnUempr, mCdsTemporal}) {
        // The try sits inside the loop so that one failed close does not skip the others; an
        // exception leaving a destructor would end the program.
        try {
            ds->Close();
        } catch (...) {
            // A close handler's error has no one to go to while the form is freed.
        }
    }
}

// The order matters: the server settings must be in place before Open, the data sets need the open
// connection, and mostrarEstado reads the company name from the record abrirEmpresa loaded.
void TFrmFormaProcesos::FormCreate(QObject*) {
    // An empty global leaves the connection's present value alone.
    if (!gStServerGUID.isEmpty()) mDCOMCnction->ServerGUID = gStServerGUID;
    if (!gStServerName.isEmpty()) mDCOMCnction->ServerName = gStServerName;
    mDCOMCnction->Open();
    if (ui->NotasQuorvat->TituloForma().isEmpty()) ui->NotasQuorvat->setTituloForma(windowTitle());
    abrirEmpresa();
    llenarEmpresas();
    mostrarEstado();
}

// Closes first so that the query runs again with the new parameter value instead of keeping the
// previous company's record.
void TFrmFormaProcesos::abrirEmpresa() {
    mCdsGnEmpre->Close();
    mCdsGnEmpre->ParamByName(QStringLiteral("PSM_COD_EMPR"))->AsSmallInt(ui::currentCompany());
    mCdsGnEmpre->Open();
}

// Rebuilds the list and mEmpresas together. mEmpresas holds just the codes read from the table,
// which is how empresaElegida tells a registered company from the stand-alone entry added below.
void TFrmFormaProcesos::llenarEmpresas() {
    mQryGnUempr->Close();
    mQryGnUempr->Open();
    // Clearing and refilling change the current index; listeners should not hear of those passing
    // states.
    const QSignalBlocker block(ui->cmbEmpresa);
    ui->cmbEmpresa->clear();
    mEmpresas.clear();
    const int actual = ui::currentCompany();
    for (mQryGnUempr->First(); !mQryGnUempr->Eof(); mQryGnUempr->Next()) {
        const int code = mQryGnUempr->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger();
        mEmpresas << code;
        // The code travels as item data, so nothing has to parse the text: code 3 named ABC shows
        // as "3 - ABC" and carries 3.
        ui->cmbEmpresa->addItem(QString::number(code) + QStringLiteral(" - ") +
                                    mQryGnUempr->FieldByName(QStringLiteral("NOM_EMPR"))->AsString(),
                                code);
    }
    // findData gives -1 when no entry carries the code.
    int at = ui->cmbEmpresa->findData(actual);
    if (at < 0) {
        // The session's company is shown even when the table lacks it.
        ui->cmbEmpresa->insertItem(0, QString::number(actual), actual);
        // The entry was inserted at the top, so its index is 0.
        at = 0;
    }
    ui->cmbEmpresa->setCurrentIndex(at);
}

void TFrmFormaProcesos::mostrarEstado() {
    ui->LStatusUsuario->setText(QStringLiteral("Usuario: ") + gStCodiUsua);
    QString empresa = QString::number(ui::currentCompany());
    // Without an open record the status shows the bare company number.
    if (mCdsGnEmpre->Active() && !mCdsGnEmpre->IsEmpty())
        empresa += QStringLiteral(" - ") + mCdsGnEmpre->FieldByName(QStringLiteral("NOM_EMPR"))->AsString();
    ui->LStatusEmpresa->setText(QStringLiteral("Empresa: ") + empresa);
    ui->LStatusConexion->setText(QStringLiteral("Conexión: ") + gStAliasCnx);
    // Read at the time of the call; the text stays as it is until the next mostrarEstado.
    ui->LStatusFecha->setText(rt::DateToStr(rt::Date()));
}

void TFrmFormaProcesos::empresaElegida(int index) {
    // An index outside the list yields an invalid QVariant, and the choice is ignored.
    const QVariant code = ui->cmbEmpresa->itemData(index);
    if (!code.isValid()) return;
    if (!mEmpresas.contains(code.toInt())) {
        // A company the table lacks has no record, chart or settings to work with.
        volverAEmpresa(ui::currentCompany());
        // Shown after the list has been put back, so the operator does not see the refused company
        // selected behind the message.
        ui::ShowMessage(QStringLiteral("La empresa %1 no está registrada en GN_EMPRE").arg(code.toInt()),
                        ui::MessageKind::Warning);
        return;
    }
    auto* app = ui::Application();
    // The company takes the low 16 bits and the rest of the tag is kept: tag 0x50001 with company
    // 3 becomes 0x50003.
    app->setTag((app->Tag() & ~qint64(0xFFFF)) | (code.toInt() & 0xFFFF));
    ui::runHandler([this] { cmbEmpresaChange(ui->cmbEmpresa); });
}

// Restores the selection silently; if the list has no such code, the selection stays as it is.
void TFrmFormaProcesos::volverAEmpresa(int code) {
    const QSignalBlocker block(ui->cmbEmpresa);
    const int at = ui->cmbEmpresa->findData(code);
    if (at >= 0) ui->cmbEmpresa->setCurrentIndex(at);
}

void TFrmFormaProcesos::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    const QSize minimo = tamanoMinimo();
    QWidget* ventana = window();
    // Only a window the form is embedded in: the form itself follows CambiarTamano.
    if (!minimo.isValid() || ventana == this) return;
    ventana->setMinimumSize(minimo + (ventana->size() - size()).expandedTo(QSize(0, 0)));
    // Opened at the design size on a small screen at a large display scale, the window
    // would lie partly off the screen: a side that does not fit takes the free area less a
    // frame's room, never less than the least size. One that fits stays as it is.
    const QScreen* pantalla = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    if (!pantalla) return;
    const QSize libre = pantalla->availableGeometry().size();
    const QSize conMarco = ventana->frameGeometry().size();
    QSize cabe = ventana->size();
    if (conMarco.width() > libre.width()) cabe.setWidth(libre.width() - kMarcoVentana.width());
    if (conMarco.height() > libre.height()) cabe.setHeight(libre.height() - kMarcoVentana.height());
    cabe = cabe.expandedTo(ventana->minimumSize());
    if (cabe != ventana->size()) ventana->resize(cabe);
}

// Enter gets here when the focused child did not accept it, and then presses the focused button.
// With a disabled or hidden button, or another kind of control, the key goes on to the base class.
void TFrmFormaProcesos::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget()); b && b->isEnabled() && b->isVisible()) {
            b->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

// The record is reloaded first because the status text takes the company name from it.
void TFrmFormaProcesos::cmbEmpresaChange(QObject*) {
    abrirEmpresa();
    mostrarEstado();
}

// Empty on purpose as a hook: a derived form's override does the process's work.
void TFrmFormaProcesos::BitBtnAceptaClick(QObject*) {}

// Closes the top-level window, which is the embedding one when the form sits inside another.
void TFrmFormaProcesos::BitBtnCancelaClick(QObject*) {
    if (QWidget* w = window()) w->close();
}

void TFrmFormaProcesos::BitBtnAyudaClick(QObject*) {
    ui::ShowMessage(gStNombProg + QStringLiteral(" - ") + windowTitle());
}

// Negative sizes are taken as 0. The new size reaches the bands through resizeEvent.
void TFrmFormaProcesos::CambiarTamano(int32_t pInAncho, int32_t pInAlto) {
    resize(qMax(0, pInAncho), qMax(0, pInAlto));
}

void TFrmFormaProcesos::CambiarAltura(int32_t pInAlto) { resize(width(), qMax(0, pInAlto)); }

void TFrmFormaProcesos::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ubicarBandas();
}

int TFrmFormaProcesos::anchoMinimo() const {
    const QSize minimo = tamanoMinimo();
    return minimo.isValid() ? qMin(minimo.width(), mAnchoDiseno) : mAnchoDiseno;
}

void TFrmFormaProcesos::ubicarBandas() {
    const int w = width(), h = height();
    // What a form narrower than drawn gives up (0 at the design width and above), no more
    // than its least width allows: below that the work area scrolls.
    const int cede = qMin(0, qMax(w, anchoMinimo()) - mAnchoDiseno);
    ui->GridPanel1->setGeometry(0, 0, w, kAltoBandaSuperior);
    ui->PnlMenu->setGeometry(0, 0, qMax(0, w - kAnchoLogo - 1), kAltoBandaSuperior);
    ui->PnlQuorvaT->setGeometry(qMax(0, w - kAnchoLogo), 0, kAnchoLogo, kAltoBandaSuperior);
    ui->NotasQuorvat->setGeometry(mNotasDiseno.adjusted(0, 0, cede, 0));
    ui->cmbEmpresa->setGeometry(mEmpresaDiseno.adjusted(0, 0, cede, 0));
    const int alto = qMax(0, h - kAltoBandaSuperior);
    ui->PnlFrmPrncpal->setGeometry(0, kAltoBandaSuperior, w, alto);
    ui->Panel2->setGeometry(0, 0, w, alto);
    // Work area above, status panel at the foot: at 850 x 610 they are 836 x 512 and
    // 836 x 25 at 518, the places the process forms are drawn for.
    ui->ScBFrm->setGeometry(7, 3, qMax(0, w - 14), qMax(0, alto - 35));
    ui->PnlStatus->setGeometry(7, qMax(0, alto - 29), qMax(0, w - 14), 25);
    // The company's name gives up the width; connection and date keep to the right.
    ui->LStatusEmpresa->setGeometry(mEstadoEmpresaDiseno.adjusted(0, 0, cede, 0));
    ui->LStatusConexion->setGeometry(mEstadoConexionDiseno.translated(cede, 0));
    ui->LStatusFecha->setGeometry(mEstadoFechaDiseno.translated(cede, 0));
    ui->ScBFrmContenido->resize(qMax(mAreaDiseno.width() + cede, ui->ScBFrm->width()),
                                qMax(mAreaDiseno.height(), ui->ScBFrm->height()));
    aplicarAnclas();
}

TFrmFormaProcesos::Ancla& TFrmFormaProcesos::ancla(QWidget* control) {
    for (Ancla& a : mAnclas)
        if (a.control == control) return a;
    mAnclas.append(Ancla{control, control->geometry(), Qt::LeftEdge | Qt::TopEdge, Qt::LeftEdge});
    return mAnclas.last();
}

void TFrmFormaProcesos::anclar(QWidget* control, Qt::Edges edges) {
    Ancla& a = ancla(control);
    a.edges = edges;
    a.angosto = edges & (Qt::LeftEdge | Qt::RightEdge);
    aplicarAnclas();
}

void TFrmFormaProcesos::anclarAngosto(QWidget* control, Qt::Edges edges) {
    ancla(control).angosto = edges & (Qt::LeftEdge | Qt::RightEdge);
    aplicarAnclas();
}

void TFrmFormaProcesos::aplicarAnclas() {
    const int dx = ui->ScBFrmContenido->width() - mAreaDiseno.width();
    const int dy = ui->ScBFrmContenido->height() - mAreaDiseno.height();
    for (const Ancla& a : mAnclas) {
        QRect g = a.diseno;
        // Anchored on both sides a control grows (or gives up width); on the far side
        // only, it moves.
        const Qt::Edges lados = dx < 0 ? a.angosto : a.edges;
        if ((lados & Qt::RightEdge) && (lados & Qt::LeftEdge)) g.setWidth(g.width() + dx);
        else if (lados & Qt::RightEdge) g.translate(dx, 0);
        if ((a.edges & Qt::BottomEdge) && (a.edges & Qt::TopEdge)) g.setHeight(g.height() + dy);
        else if (a.edges & Qt::BottomEdge) g.translate(0, dy);
        a.control->setGeometry(g);
    }
}

// These accessors lend out widgets that belong to the form; callers must not delete them.
QFrame* TFrmFormaProcesos::PnlFrmPrncpal() const { return ui->PnlFrmPrncpal; }
QFrame* TFrmFormaProcesos::Panel2() const { return ui->Panel2; }
QScrollArea* TFrmFormaProcesos::ScBFrm() const { return ui->ScBFrm; }
// The content inside the scroll area, not the scroll area itself: anchored controls are placed in
// its coordinates.
QWidget* TFrmFormaProcesos::AreaTrabajo() const { return ui->ScBFrmContenido; }
QFrame* TFrmFormaProcesos::PnlOkCancel() const { return ui->PnlOkCancel; }
controls::TQVDBQbe* TFrmFormaProcesos::QVDBQbe1() const { return ui->QVDBQbe1; }
QPushButton* TFrmFormaProcesos::BitBtnAcepta() const { return ui->BitBtnAcepta; }
QPushButton* TFrmFormaProcesos::BitBtnCancela() const { return ui->BitBtnCancela; }
QPushButton* TFrmFormaProcesos::BitBtnAyuda() const { return ui->BitBtnAyuda; }
QFrame* TFrmFormaProcesos::Panel3() const { return ui->Panel3; }
QProgressBar* TFrmFormaProcesos::ProgressBar1() const { return ui->ProgressBar1; }
QFrame* TFrmFormaProcesos::PnlStatus() const { return ui->PnlStatus; }
QFrame* TFrmFormaProcesos::GridPanel1() const { return ui->GridPanel1; }
QFrame* TFrmFormaProcesos::PnlMenu() const { return ui->PnlMenu; }
controls::TQNotas* TFrmFormaProcesos::NotasQuorvat() const { return ui->NotasQuorvat; }
QFrame* TFrmFormaProcesos::PnlQuorvaT() const { return ui->PnlQuorvaT; }
QLabel* TFrmFormaProcesos::ImgQuorvaT() const { return ui->ImgQuorvaT; }
QMenuBar* TFrmFormaProcesos::MnMnuPrincipal() const { return ui->MnMnuPrincipal; }
QComboBox* TFrmFormaProcesos::cmbEmpresa() const { return ui->cmbEmpresa; }
