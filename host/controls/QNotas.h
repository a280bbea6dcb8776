#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace controls {

/// The notes control of a process form's top band: shows the form's title (TituloForma)
/// in large type and an optional note under it. Raises nothing.
class TQNotas : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString TituloForma READ TituloForma WRITE setTituloForma)
public:
    explicit TQNotas(QWidget* parent = nullptr);
    ~TQNotas() override;

    QString TituloForma() const { return mTitulo; }
    void setTituloForma(const QString& titulo);
    QString Nota() const;
    void setNota(const QString& nota);

private:
    QString mTitulo;
    QLabel* mTituloLabel;
    QLabel* mNotaLabel;
};

} // namespace controls
