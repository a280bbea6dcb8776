#include "UINFOP50.h"

#include "ui_UINFOP50.h"

#include "runtime/NumberFormat.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <limits>

namespace nmplimo {

namespace {

const QString kMascaraTranscurrido = QStringLiteral("h\"h\":nn\"m\":ss\"s\"");

// Nobody reads a label that changes faster than this, and a click waits at most this long:
// a run of a million items repaints and pumps input a few thousand times, not a million.
constexpr rt::TDateTime kIntervaloPintura = 50.0 / rt::MSecsPerDay;
constexpr rt::TDateTime kIntervaloEventos = 20.0 / rt::MSecsPerDay;
constexpr rt::TDateTime kNunca = -1e9;
constexpr int32_t kErroresAlInstante = 100;

bool paso(rt::TDateTime ahora, rt::TDateTime desde, rt::TDateTime intervalo) {
    return ahora - desde >= intervalo || ahora < desde;  // a clock set back counts as due
}

// The layout is in pixels, as drawn for an 8-point sans serif at 96 dpi (11 pixels high);
// a pixel size keeps the texts inside their places whatever the screen's dpi.
QFont fuenteDelFormulario() {
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setStretch(QFont::Condensed);
    f.setPixelSize(11);
    return f;
}

QFont fuenteDeLaBarra() {
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Serif"), QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman")});
    f.setPixelSize(8);
    return f;
}

void ponerTexto(QLabel* label, const QString& text) {
    label->setText(text);
    // The run pumps events only at item starts: show the change now.
    label->repaint();
}

} // namespace

TFrmInfoP50::TFrmInfoP50(QObject* owner)
    : QWidget(nullptr, Qt::Window), ui(std::make_unique<Ui::FrmInfoP50>()), mOwner(owner),
      mClock(&rt::Now) {
    ui->setupUi(this);
    mTopeGrupo = ui->PSuperior1->y();  // first place below the group box caption
    ui->LResumen->hide();              // until a run ends with its summary
    setFont(fuenteDelFormulario());
    ui->GBarraDeAvance->setFont(fuenteDeLaBarra());
    setFixedSize(size());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    QStyle* st = style();
    ui->SBVerDetalles->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui->BDetenerProceso->setIcon(st->standardIcon(QStyle::SP_BrowserStop));
    ui->BSalir->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
}

TFrmInfoP50::~TFrmInfoP50() {
    // The terminal line ends with the exact final state, also after a stop.
    if (mItemPendiente || mTiemposPendientes || mErrorPendiente) refrescar(mClock());
}

void TFrmInfoP50::setClock(Clock clock) { mClock = clock ? std::move(clock) : Clock(&rt::Now); }

void TFrmInfoP50::FormCreate() { FVerDetalles = true; }

// --- private steps ---------------------------------------------------------------------

void TFrmInfoP50::AsignarItemActual(int32_t n) {
    FItemActual = n;
    ponerTexto(ui->LItemActual, QString::number(n) + QStringLiteral(" de ") + QString::number(FItemsAProcesar));
}

void TFrmInfoP50::AsignarNumeroDeErroresProducidos(int32_t n) {
    FNumeroDeErroresProducidos = n;
    ponerTexto(ui->LNumeroDeErroresProducidos, QString::number(n));
}

void TFrmInfoP50::MostrarUltimoTiempo() {
    uint16_t h = 0, m = 0, s = 0, ms = 0;
    rt::DecodeTime(mTiempoUltimoItem, h, m, s, ms);
    // Hours are not part of this display.
    ponerTexto(ui->LUltimoTiempo, QString::number(m) + QStringLiteral("m:") + QString::number(s)
                                      + QStringLiteral("s:") + QString::number(ms) + QStringLiteral("ms"));
}

void TFrmInfoP50::MostrarTiempoTranscurrido() {
    ponerTexto(ui->LTiempoTranscurrido, rt::FormatDateTime(kMascaraTranscurrido, mClock() - FHoraDeInicioTrans));
}

// --- public operations -------------------------------------------------------------------

void TFrmInfoP50::NombreItemActual(const QString& Value) {
    mTextoItem = Value;
    mEsEmpleado = false;
    iniciarItem(FItemActual + 1);
}

void TFrmInfoP50::NombreItemActual(const QString& Value, int32_t pInRegActu) {
    mTextoItem = Value;
    mEsEmpleado = false;
    iniciarItem(pInRegActu);
}

void TFrmInfoP50::EmpleadoActual(rt::Extended pIdentificacion, const QString& pNombre) {
    empleado(pIdentificacion, pNombre);
    iniciarItem(FItemActual + 1);
}

void TFrmInfoP50::EmpleadoActual(rt::Extended pIdentificacion, const QString& pNombre, int32_t pInRegActu) {
    empleado(pIdentificacion, pNombre);
    iniciarItem(pInRegActu);
}

void TFrmInfoP50::empleado(rt::Extended id, const QString& nombre) {
    // Written out only when shown.
    mIdEmpleado = id;
    mTextoItem = nombre;
    mEsEmpleado = true;
}

QString TFrmInfoP50::textoItem() const {
    return mEsEmpleado ? rt::FormatFloat(QStringLiteral("0"), mIdEmpleado) + QStringLiteral("   ") + mTextoItem
                       : mTextoItem;
}

void TFrmInfoP50::iniciarItem(int32_t numero) {
    FItemActual = numero;
    mItemPendiente = true;
    const rt::TDateTime ahora = mClock();
    if (!FHoraDeInicioTransAsignada) {
        FHoraDeInicioTrans = ahora;
        FHoraDeInicioTransAsignada = true;
    }
    FHoraDeInicioItem = ahora;
    mPintarItem = mInicializando || paso(ahora, mUltimaPintura, kIntervaloPintura);
    if (mPintarItem) {
        mostrarItem();
        if (!mInicializando) reportarEnTerminal();
        mUltimaPintura = ahora;
    }
    // The operator's clicks (the stop request among them) reach the window only here.
    if (mInicializando || paso(ahora, mUltimosEventos, kIntervaloEventos)) {
        mUltimosEventos = ahora;
        ui::Application()->ProcessMessages();
    }
}

void TFrmInfoP50::mostrarItem() {
    ponerTexto(ui->LNombreItemActual, textoItem());
    AsignarItemActual(FItemActual);
    mItemPendiente = false;
}

void TFrmInfoP50::refrescar(rt::TDateTime ahora) {
    if (mItemPendiente) mostrarItem();
    if (mErrorPendiente) mostrarError();
    if (mTiemposPendientes) {
        MostrarUltimoTiempo();
        MostrarTiempoTranscurrido();
        mTiemposPendientes = false;
    }
    reportarEnTerminal();
    mUltimaPintura = ahora;
}

void TFrmInfoP50::MensajeDelProceso(const QString& Value) {
    // Once a stop was asked for, its message stays.
    if (FContinuarProceso) ponerTexto(ui->LMensajeDelProceso, Value);
}

void TFrmInfoP50::UltimoError(const QString& Value) {
    if (Value.isEmpty()) {
        mErrorPendiente = false;
        mTextoError.clear();
        ponerTexto(ui->LUltimoError, QString());
        return;
    }
    // The error names the item as it is now, shown or not.
    mTextoError = textoItem() + QStringLiteral(": ") + Value;
    ++FNumeroDeErroresProducidos;
    mErrorPendiente = true;
    // A run where most movements fail must not repaint for each: the first errors show at
    // once, later ones at the painting pace, and the last one exactly at the end.
    const rt::TDateTime ahora = mClock();
    if (FNumeroDeErroresProducidos <= kErroresAlInstante || paso(ahora, mUltimaPintura, kIntervaloPintura)) refrescar(ahora);
}

void TFrmInfoP50::mostrarError() {
    if (mItemPendiente) mostrarItem();
    ponerTexto(ui->LUltimoError, mTextoError);
    AsignarNumeroDeErroresProducidos(FNumeroDeErroresProducidos);
    mErrorPendiente = false;
}

void TFrmInfoP50::Inicializar(int32_t pCantidadDeRegistros, bool pResetAll) {
    // The item count below is the old one until step 2: keep it off the terminal line.
    mInicializando = true;
    NombreItemActual(QString());
    mInicializando = false;

    FItemsAProcesar = pCantidadDeRegistros;
    AsignarItemActual(0);

    if (pResetAll) {
        mErrorPendiente = false;
        AsignarNumeroDeErroresProducidos(0);
        UltimoError(QString());
        ponerTexto(ui->LUltimoTiempo, QStringLiteral("00m:00s:00ms"));
        ponerTexto(ui->LTiempoTranscurrido, QStringLiteral("0h:00m:00s"));
        ui->BSalir->setEnabled(false);
        ui->BDetenerProceso->setEnabled(true);
        FHoraDeInicioTransAsignada = false;  // the first item sets the run's start
        FContinuarProceso = true;
    }

    MensajeDelProceso(QString());

    ui->GBarraDeAvance->setMaxValue(pCantidadDeRegistros);
    ui->GBarraDeAvance->setProgress(0);
    FColorRojo = 0;
    FColorVerde = 255;
    aplicarColor();

    // An empty run has no colour walk (and must not divide by zero).
    FPasosDeColor = pCantidadDeRegistros > 0 ? 255.0 / (pCantidadDeRegistros / 2.0) : 0.0;
    mTiemposPendientes = false;
    mUltimaPintura = kNunca;  // the first item shows at once

    mostrarVentana();
    reportarEnTerminal();
    ui::Application()->ProcessMessages();
}

void TFrmInfoP50::ItemActualTerminado() {
    const int actual = ui->GBarraDeAvance->Progress();
    terminarItem(actual < std::numeric_limits<int>::max() ? actual + 1 : actual);
}

void TFrmInfoP50::EmpleadoActualTerminado() { ItemActualTerminado(); }

void TFrmInfoP50::EmpleadoActualTerminado(int32_t pInRegActu) { terminarItem(pInRegActu); }

void TFrmInfoP50::terminarItem(int32_t posicion) {
    // The bar and its colour follow every item (they cost nothing until painted); the
    // texts follow at the painting pace, and exactly once the bar is full.
    avanzarBarra(posicion);
    mTiemposPendientes = true;
    const Gauge* barra = ui->GBarraDeAvance;
    const rt::TDateTime ahora = mClock();
    // Measured now: the labels may be painted later (the pace, a stop, Finalizar), and the
    // wait until then is no part of the item.
    mTiempoUltimoItem = ahora - FHoraDeInicioItem;
    // A bar with no count yet (it may come in during the walk) is not full.
    const bool llena = barra->MaxValue() > 0 && barra->Progress() >= barra->MaxValue();
    if (mPintarItem || llena || paso(ahora, mUltimaPintura, kIntervaloPintura)) {
        mPintarItem = false;
        refrescar(ahora);
    }
}

void TFrmInfoP50::avanzarBarra(int32_t posicion) {
    Gauge* barra = ui->GBarraDeAvance;
    barra->setProgress(posicion);  // the bar keeps it within 0..maximum
    const double razon = barra->MaxValue() > 0 ? double(barra->Progress()) / double(barra->MaxValue()) : 0.0;
    if (razon > 0.5) {
        FColorVerde -= FPasosDeColor;
        if (FColorVerde < 0) FColorVerde = 0;
    } else {
        FColorRojo += FPasosDeColor;
        if (FColorRojo > 255) FColorRojo = 255;
    }
    aplicarColor();
}

void TFrmInfoP50::AsignarCantidadDeRegistros(int32_t pCantidadDeRegistros) {
    // The bar and its colour stand where the items already done would have put them.
    FItemsAProcesar = pCantidadDeRegistros;
    Gauge* barra = ui->GBarraDeAvance;
    barra->setMaxValue(pCantidadDeRegistros);
    barra->setProgress(FItemActual);
    FPasosDeColor = pCantidadDeRegistros > 0 ? 255.0 / (pCantidadDeRegistros / 2.0) : 0.0;
    const int32_t mitad = pCantidadDeRegistros / 2, hechos = barra->Progress();
    FColorRojo = std::min(255.0, FPasosDeColor * std::min(hechos, mitad));
    FColorVerde = std::max(0.0, 255.0 - FPasosDeColor * std::max(0, hechos - mitad));
    aplicarColor();
    AsignarItemActual(FItemActual);
    mPintarItem = true;  // shown with the next item
}

void TFrmInfoP50::aplicarColor() {
    ui->GBarraDeAvance->setForeColor(QColor(static_cast<int>(FColorRojo), static_cast<int>(FColorVerde), 0));
}

void TFrmInfoP50::Finalizar() {
    // The end shows the exact state the walk left, also after a stop.
    refrescar(mClock());
    MostrarTiempoTranscurrido();
    MensajeDelProceso(QStringLiteral("PROCESO TERMINADO"));
    // A stopped run is over too: its status says so, not that it is still stopping.
    if (!FContinuarProceso) ponerTexto(ui->LMensajeDelProceso, QStringLiteral("PROCESO DETENIDO POR EL USUARIO"));
    ui->BSalir->setEnabled(true);
    ui->BDetenerProceso->setEnabled(false);
    ui->GBarraDeAvance->setForeColor(QColor(0, 0, 255));
    ui->GBarraDeAvance->repaint();
    if (isVisible()) ui->BSalir->setFocus();  // Enter or Space closes the finished window
    mLineaTerminal.finish();
}

void TFrmInfoP50::MostrarResumen(const QString& Value) {
    // In a batch run the summary is printed after the final message: end the progress line.
    mLineaTerminal.finish();
    ui->LResumen->setText(Value);
    if (ui->LResumen->isHidden()) {
        const int alto = ui->LResumen->height() + 4;
        ui->LResumen->show();
        ui->PSuperior->resize(ui->PSuperior->width(), ui->PSuperior->height() + alto);
        if (FVerDetalles) setFixedHeight(height() + alto);
        else SBVerDetallesClick();
        ubicarBandas();
    }
    ui->LResumen->repaint();
}

// --- handlers ----------------------------------------------------------------------------

void TFrmInfoP50::BDetenerProcesoClick() {
    MensajeDelProceso(QStringLiteral("DETENIENDO EL PROCESO..."));
    FContinuarProceso = false;
}

void TFrmInfoP50::BSalirClick() { close(); }

bool TFrmInfoP50::enCurso() const { return ui->BDetenerProceso->isEnabled(); }

void TFrmInfoP50::preguntarDetener() {
    // Asked once: a run already stopping needs no second answer.
    if (enCurso() && FContinuarProceso && ui::dialogs().Confirm(QStringLiteral("¿Desea detener el proceso en curso?")) &&
        enCurso())
        BDetenerProcesoClick();
}

void TFrmInfoP50::closeEvent(QCloseEvent* e) {
    // The only stop button of a run must not go while the run walks.
    if (enCurso()) {
        e->ignore();
        preguntarDetener();
        return;
    }
    QWidget::closeEvent(e);
}

void TFrmInfoP50::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && enCurso()) {
        preguntarDetener();
        return;
    }
    // Enter on a focused button presses it, as Space does.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget()); b && b->isEnabled()) {
            b->click();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TFrmInfoP50::SBVerDetallesClick() {
    FVerDetalles = !FVerDetalles;
    const int alto1 = ui->PSuperior1->height();
    const int alto = ui->PSuperior->height() + alto1;
    const int signo = FVerDetalles ? 1 : -1;
    ui->PSuperior->setVisible(FVerDetalles);
    ui->PSuperior1->setVisible(FVerDetalles);
    ui->GBTiempos->resize(ui->GBTiempos->width(), ui->GBTiempos->height() + signo * alto1);
    setFixedHeight(height() + signo * alto);
    ubicarBandas();
}

// The bands stack as the form lays them out: details panel on top, statistics under it,
// buttons at the bottom; a hidden panel gives its place to the ones below it.
void TFrmInfoP50::ubicarBandas() {
    int y = 0;
    if (!ui->PSuperior->isHidden()) {
        ui->PSuperior->move(0, y);
        y += ui->PSuperior->height();
    }
    ui->GBTiempos->move(0, y);

    int yg = mTopeGrupo;
    if (!ui->PSuperior1->isHidden()) {
        ui->PSuperior1->move(ui->PSuperior1->x(), yg);
        yg += ui->PSuperior1->height();
    }
    ui->PInferior1->move(ui->PInferior1->x(), yg);

    ui->PInferior->move(0, height() - ui->PInferior->height());
}

void TFrmInfoP50::mostrarVentana() {
    if (ui::Application()->batch()) return;  // no display in batch runs
    if (!mCentrada) {
        if (QScreen* pantalla = QGuiApplication::primaryScreen())
            move(pantalla->availableGeometry().center() - rect().center());
        mCentrada = true;
    }
    show();
}

void TFrmInfoP50::reportarEnTerminal() {
    if (!ui::Application()->batch() || !mLineaTerminal.isTerminal()) return;
    mLineaTerminal.show(ui->LNombreItemActual->text() + QLatin1Char(' ') + ui->LItemActual->text()
                        + QStringLiteral(" %1%").arg(ui->GBarraDeAvance->PercentDone(), 3));
}

// --- factory -----------------------------------------------------------------------------

void installProgressWindow() {
    progressWindowFactory() = [](QObject* owner) -> std::unique_ptr<IProgressWindow> {
        auto ventana = std::make_unique<TFrmInfoP50>(owner);
        ventana->FormCreate();
        return ventana;
    };
}

} // namespace nmplimo
