/*
 * Stacks a bold title label over a smaller grey note label. The setters write straight to the
 * labels, and the note takes up space only while it has text.
 */
#include "QNotas.h"

#include <QLabel>
#include <QVBoxLayout>

namespace controls {

TQNotas::TQNotas(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 4, 6, 4);
    layout->setSpacing(1);
    mTituloLabel = new QLabel(this);
    mTituloLabel->setObjectName(QStringLiteral("LTituloForma"));
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(18);
    mTituloLabel->setFont(f);
    mTituloLabel->setStyleSheet(QStringLiteral("color: #103a70;"));
    mNotaLabel = new QLabel(this);
    mNotaLabel->setObjectName(QStringLiteral("LNota"));
    mNotaLabel->setStyleSheet(QStringLiteral("color: #505050;"));
    mNotaLabel->hide();
    layout->addWidget(mTituloLabel);
    layout->addWidget(mNotaLabel);
    // The stretch takes the spare height, so both labels stay at the top.
    layout->addStretch();
}

TQNotas::~TQNotas() = default;

void TQNotas::setTituloForma(const QString& titulo) {
    mTitulo = titulo;
    mTituloLabel->setText(titulo);
}

QString TQNotas::Nota() const { return mNotaLabel->text(); }

void TQNotas::setNota(const QString& nota) {
    mNotaLabel->setText(nota);
    // A hidden label is left out of the layout, so an empty note leaves no gap.
    mNotaLabel->setVisible(!nota.isEmpty());
}

} // namespace controls
