/*
 * Shows a prepared report in a dialog with a toolbar, and prints it or exports it to PDF. The
 * current page is not stored: it is worked out from the scroll bar's position, and moving to a
 * page means scrolling to it. A zoom change resizes the canvas, scrolls back to the page that was
 * in view and refreshes the label. The file name prompt, the printer setup and the error box are
 * held as functions, which the print and export actions call.
 */
#include "report/ReportPreview.h"

#include "report/PreparedReport.h"

#include "runtime/Exceptions.h"

#include <QAction>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace rpt {

namespace {
// Room the window manager's frame takes around a window (title bar and borders), which the
// window's own size leaves out until it is shown.
const QSize kMarcoVentana(16, 48);

// Qt's Spanish catalogue leaves the type its file dialog gives a folder in English.
class TiposEnEspanol : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? QStringLiteral("Carpeta") : QFileIconProvider::type(info);
    }
};
} // namespace

/// Paints the pages, one under the other, only those the view exposes.
class PreviewCanvas : public QWidget {
public:
    PreviewCanvas(const PreparedReport& report, QWidget* parent) : QWidget(parent), mReport(report) {
        // Qt then skips erasing the background, so paintEvent has to cover the whole exposed area
        // itself, which its grey fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    static constexpr int kGap = 12;

    // Page size goes from millimetres to screen pixels. A letter page at 96 dpi and zoom 1 is 816
    // x 1056, so three pages need a canvas of 816 + 24 = 840 by 3 * 1068 + 12 = 3216. The fixed
    // size is what gives the scroll area its range.
    void setZoom(double zoom) {
        mZoom = zoom;
        const QSizeF mm = mReport.pageSizeMm();
        mPageSize = QSize(qRound(mm.width() / 25.4 * logicalDpiX() * zoom),
                          qRound(mm.height() / 25.4 * logicalDpiY() * zoom));
        const int n = std::max(1, mReport.pageCount());
        setFixedSize(mPageSize.width() + 2 * kGap, n * (mPageSize.height() + kGap) + kGap);
        update();
    }
    int pageTop(int index) const { return kGap + index * (mPageSize.height() + kGap); }
    // The border between two pages lies in the middle of the gap. With pages 1056 high, page index
    // 1 has its top at 1080 and is reported from y = 1074 on.
    int pageAt(int y) const { return std::clamp((y - kGap / 2) / (mPageSize.height() + kGap), 0, mReport.pageCount() - 1); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(128, 128, 128));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Pages are laid out in dots, so this brings them to pixels: at 96 dpi and zoom 1 the
        // factor is 96 / 1200 = 0.08, and a letter page of 10200 dots comes out 816 wide.
        const double scale = logicalDpiX() * mZoom / PreparedReport::kDotsPerInch;
        for (int i = 0; i < mReport.pageCount(); ++i) {
            const QRect r(kGap, pageTop(i), mPageSize.width(), mPageSize.height());
            if (!r.intersects(event->rect()))
                continue;
            // The shadow goes down before the white sheet, which leaves only its right and bottom
            // edges showing.
            painter.fillRect(r.translated(3, 3), QColor(80, 80, 80));
            painter.fillRect(r, Qt::white);
            // Clip, translation and scale belong to one page. Without the restore they would carry
            // over and the next page would be drawn displaced and shrunk. The clip is set first
            // because r is in canvas pixels, not dots.
            painter.save();
            painter.setClipRect(r);
            painter.translate(r.topLeft());
            painter.scale(scale, scale);
            mReport.paintPage(painter, i);
            painter.restore();
        }
    }

private:
    const PreparedReport& mReport;
    double mZoom = 1.0;
    QSize mPageSize;
};

// The label, scroll area and canvas must exist before the first setZoom call, which uses all
// three. Sizing the window comes last, since it starts from the canvas width at zoom 1.
ReportPreview::ReportPreview(std::shared_ptr<const PreparedReport> report, QWidget* parent)
    : QDialog(parent), mReport(std::move(report)) {
    setWindowTitle(mReport->title().isEmpty() ? QStringLiteral("Vista previa") : mReport->title());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);

    QStyle* st = style();
    // No printer icon among the style's own: the theme's, else the action shows its text.
    mPrint = bar->addAction(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("Imprimir"), this, &ReportPreview::onPrint);
    mExport = bar->addAction(QIcon::fromTheme(QStringLiteral("document-save-as"), st->standardIcon(QStyle::SP_DialogSaveButton)),
                             QStringLiteral("Exportar a PDF"), this, &ReportPreview::onExportPdf);
    bar->addSeparator();
    bar->addAction(st->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("Primera página"), this, &ReportPreview::firstPage);
    bar->addAction(st->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("Página anterior"), this, &ReportPreview::priorPage);
    mPageLabel = new QLabel(this);
    bar->addWidget(mPageLabel);
    bar->addAction(st->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("Página siguiente"), this, &ReportPreview::nextPage);
    bar->addAction(st->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Última página"), this, &ReportPreview::lastPage);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Acercar"), this, &ReportPreview::zoomIn);
    bar->addAction(QStringLiteral("Alejar"), this, &ReportPreview::zoomOut);
    bar->addSeparator();
    bar->addAction(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Cerrar"), this, &QDialog::accept);

    mScroll = new QScrollArea(this);
    mScroll->setAlignment(Qt::AlignHCenter);
    mScroll->setBackgroundRole(QPalette::Dark);
    mCanvas = new PreviewCanvas(*mReport, mScroll);
    mScroll->setWidget(mCanvas);
    layout->addWidget(mScroll, 1);
    // Scrolling by wheel, keyboard or bar changes the current page without passing through
    // setCurrentPage, so the label listens to the bar itself.
    connect(mScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updatePageLabel(); });

    mFileName = [this] {
        QFileDialog box(this, QStringLiteral("Exportar a PDF"), QString(), QStringLiteral("Archivos PDF (*.pdf)"));
        box.setAcceptMode(QFileDialog::AcceptSave);
        // The icon provider set below works only with Qt's own file dialog, not with the
        // platform's.
        box.setOptions(QFileDialog::DontUseNativeDialog);
        // Asked from the dialog's file gatherer thread, also after the dialog closes.
        static TiposEnEspanol tipos;
        box.setIconProvider(&tipos);
        // An empty path stands for a cancelled dialog, and onExportPdf then does nothing.
        // Otherwise the extension is added if absent: "informe" becomes "informe.pdf", while
        // "informe.PDF" is kept.
        QString path = box.exec() == QDialog::Accepted && !box.selectedFiles().isEmpty() ? box.selectedFiles().constFirst() : QString();
        if (!path.isEmpty() && !path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        return path;
    };
    mPrintSetup = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        // Limits the page range the operator can enter to the pages the report has.
        dialog.setMinMax(1, pageCount());
        return dialog.exec() == QDialog::Accepted;
    };
    mError = [this](const QString& message) { QMessageBox::critical(this, windowTitle(), message); };

    // The canvas is not visible yet, so this starts on page 1.
    setZoom(1.0);
    // A page wide and as tall as the screen lets it be: on a 768-pixel screen a taller
    // window would hide its own toolbar or bottom under the panel. The operator resizes it.
    setSizeGripEnabled(true);
    const QScreen* pantalla = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    QSize tamano(mCanvas->width() + 40, 800);
    if (pantalla) {
        const QRect disponible = pantalla->availableGeometry();
        // The frame is subtracted because resize() sets the size without it. At 96 dpi a letter
        // page asks for 880 x 800; a free area of 1366 x 768 cuts that to 880 x 720.
        tamano = tamano.boundedTo(disponible.size() - kMarcoVentana);
        resize(tamano);
        // A page wider than the screen leaves room for is shown whole across, smaller: its
        // right edge (the page number, a last column) would otherwise start off screen.
        const int pagina = mCanvas->width() - 2 * PreviewCanvas::kGap, cabe = tamano.width() - 40 - 2 * PreviewCanvas::kGap;
        // The zoom is reduced only when the page does not fit. In a window 784 wide there is room
        // for 784 - 40 - 24 = 720, so a page of 816 is shown at about 0.88.
        if (pagina > 0 && cabe < pagina) setZoom(double(cabe) / pagina);
        // move() places a window by its outer frame, so the centring counts the frame too.
        const QSize conMarco = tamano + kMarcoVentana;
        move(disponible.x() + (disponible.width() - conMarco.width()) / 2, disponible.y() + (disponible.height() - conMarco.height()) / 2);
    } else {
        resize(tamano);
    }
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pageCount() const { return mReport->pageCount(); }

int ReportPreview::currentPage() const { return mCanvas->pageAt(mScroll->verticalScrollBar()->value()) + 1; }

// Pages count from 1 here. Out-of-range numbers are clamped, which lets priorPage and nextPage
// step past either end without a check of their own.
void ReportPreview::setCurrentPage(int page) {
    page = std::clamp(page, 1, pageCount());
    // The scroll range follows the canvas size only once the layout has run.
    mScroll->widget()->adjustSize();
    // Without this, setValue would be limited by the range of the previous canvas size, and a jump
    // made right after zooming in could stop short.
    mScroll->verticalScrollBar()->setRange(0, std::max(0, mCanvas->height() - mScroll->viewport()->height()));
    // Half a gap above the page is the first position that pageAt assigns to it, so currentPage
    // returns the page just asked for when the range reaches that far.
    mScroll->verticalScrollBar()->setValue(mCanvas->pageTop(page - 1) - PreviewCanvas::kGap / 2);
    // The bar emits no signal when its value stays the same, as with a single page, so the label
    // is refreshed here as well.
    updatePageLabel();
}

void ReportPreview::setZoom(double zoom) {
    // The page must be read before the canvas is resized, because the same scroll position falls
    // on another page once the page height changes.
    const int page = mCanvas->isVisible() ? currentPage() : 1;
    mZoom = std::clamp(zoom, 0.25, 4.0);
    mCanvas->setZoom(mZoom);
    setCurrentPage(page);
}

// Steps multiply, so zooming in and then out returns to the same size unless a limit was hit: from
// 4.0 one step out gives 3.2.
void ReportPreview::zoomIn() { setZoom(mZoom * 1.25); }
void ReportPreview::zoomOut() { setZoom(mZoom / 1.25); }
void ReportPreview::firstPage() { setCurrentPage(1); }
void ReportPreview::priorPage() { setCurrentPage(currentPage() - 1); }
void ReportPreview::nextPage() { setCurrentPage(currentPage() + 1); }
void ReportPreview::lastPage() { setCurrentPage(pageCount()); }

void ReportPreview::updatePageLabel() {
    mPageLabel->setText(QStringLiteral(" Página %1 de %2 ").arg(currentPage()).arg(pageCount()));
}

QImage ReportPreview::pageImage(int index, double dpi) const { return mReport->renderPage(index, dpi); }

void ReportPreview::exportPdf(const QString& path) const { mReport->writePdf(path); }

// QPrinter reports 0 and 0 when no range was chosen, which print() takes as all pages.
void ReportPreview::print(QPrinter& printer) const { mReport->print(printer, printer.fromPage(), printer.toPage()); }

void ReportPreview::onPrint() {
    QPrinter printer(QPrinter::HighResolution);
    // Set before the setup dialog runs, so that it opens with the report's own paper size and
    // orientation.
    printer.setPageLayout(PreparedReport::pageLayout(mReport->pageSizeMm()));
    printer.setDocName(mReport->title());
    if (!mPrintSetup || !mPrintSetup(printer))
        return;
    // Errors of the runtime's own exception type are shown and the preview stays open; other
    // exceptions pass through.
    try {
        print(printer);
    } catch (const rt::Exception& e) {
        mError(e.Message());
    }
}

void ReportPreview::onExportPdf() {
    const QString path = mFileName ? mFileName() : QString();
    // Also taken when no file name function is set.
    if (path.isEmpty())
        return;
    try {
        exportPdf(path);
    } catch (const rt::Exception& e) {
        mError(e.Message());
    }
}

} // namespace rpt
