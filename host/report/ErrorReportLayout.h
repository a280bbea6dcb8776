#pragma once

#include <QStringList>
#include <QtCore/qnamespace.h>
#include <vector>

#include <QString>

namespace rpt {

class Report;
class ReportBand;

/// Data links of the error report: the client error list, the database error log rows of
/// the session and the company record (fields NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO).
inline const QString kErrorListLink = QStringLiteral("CdsRptErrores");
inline const QString kErrorLogLink = QStringLiteral("QryGnDloge");
inline const QString kCompanyLink = QStringLiteral("QryGnEmpre");

/// Footer texts of the error report (product credit and maker).
inline const QString kReportCredit = QStringLiteral("QuorvaT - Gestión Humana y Nómina");
inline const QString kReportMaker = QStringLiteral("Quorvat Software");

/// Lays out on an empty report what the system's reports share: letter portrait with 10 mm
/// margins; a page header with the company logo (BMP_REPO), name, "NIT: ", the variables
/// gStTituloReporte and gStRptDefinicion, and "Página: [PAGE#]", "Fecha: [DATE]",
/// "Hora: [TIME]"; a footer with "QuorvaT: [gStNomProg]", "Usuario: [gStCodUsua]", the
/// credit and the maker. The company comes through kCompanyLink.
void buildReportFrame(Report& report);

/// One column of a table band: its caption, width (mm) and alignment.
struct TableColumn {
    const char* caption;
    double widthMm;
    Qt::Alignment align;
};
/// A master band over `link` with one 8-point text cell per field (`fields[i]` under
/// `columns[i]`), 4 mm high; with `captions`, the columns' captions over it and the odd
/// rows shaded as the error report's are.
ReportBand& addTableBand(Report& report, const QString& link, const QStringList& fields,
                         const std::vector<TableColumn>& columns, bool captions, bool bold);

/// Lays the error report out on an empty report: the frame of buildReportFrame, then one master band over each of the error list and the error
/// log, showing TXT_ERRO with bold markup, growing and splitting over pages, odd rows
/// shaded. The caller binds the three links and answers the variables through
/// Report::setValueRequest.
void buildErrorReport(Report& report);

} // namespace rpt
