/*
 * Exercises the in-memory error list of TDtmGnLibre and the values its error report asks for, on
 * modules that are given no database connection. The argument-less InicLog opens and empties the
 * list and has to run before anything is recorded. GrabarLogQ2Cli and GrabarLogCli then clean,
 * trim and cut a text and append it as a row, while CopiarErrores appends the rows of a data
 * packet. The tests read the rows back from CdsRptErrores, or as ErroresRegistrados, in the order
 * they were recorded. The last tests need no list: they set report fields or call plain operations
 * directly.
 */
#include "library/UGnLibre.h"

#include "testmain/TestSupport.h"

#include "data/DataPacket.h"
#include "runtime/Exceptions.h"
#include "runtime/RunState.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Gives each test a module of its own with the list already open, so rows and the error indicator
// never carry over between tests.
class ErroresCliente : public ::testing::Test {
protected:
    void SetUp() override {
        lib = std::make_unique<TDtmGnLibre>(nullptr);
        lib->InicLog();
    }

    // Walks the data set itself, so the module's cursor ends at Eof. The field is fetched once
    // because it reads whichever row is current.
    QStringList lista() const {
        QStringList out;
        data::TField* f = lib->CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO"));
        for (lib->CdsRptErrores->First(); !lib->CdsRptErrores->Eof(); lib->CdsRptErrores->Next()) out << f->AsString();
        return out;
    }

    std::unique_ptr<TDtmGnLibre> lib;
};

// The drivers' source names and the schema prefix go, in their order, in any letter case;
// nothing else is touched.
TEST_F(ErroresCliente, CleanupDeletesDriverPrefixesInOrder) {
    struct Case {
        const char* message;
        const char* recorded;
    };
    // Matching is on the whole bracketed name: "[ODBC]" goes but "[ODBC SQL Server Driver]" stays.
    // In the "error   [Microsoft] medio" case, the three blanks before the prefix and the one
    // after it survive as four, since only the ends are trimmed.
    const Case cases[] = {
        {"[Microsoft][ODBC SQL Server Driver][SQL Server]Invalid object name dbo.NM_X.",
         "[ODBC SQL Server Driver]Invalid object name NM_X."},
        {"[odbc]x[FIREDAC]y[phys]z", "xyz"},
        {"[SQL Server Native Client 10.0][SQL Server Native Client 11.0][sql server native client 12.0]fin", "fin"},
        {"DBO.TABLA y Dbo.Otra", "TABLA y Otra"},
        {"[Phys][Firedac][ODBC] error   [Microsoft] medio", "error    medio"},
        // Deleting one prefix does not join the pieces into another that an earlier step took.
        {"[Phy[ODBC]s]", "[Phys]"},
        {"[SQL Server Native Client 13.0] sin cambio", "[SQL Server Native Client 13.0] sin cambio"},
    };
    // The cases share one list, so row i must belong to case i; the size assertion below guards
    // the indexing.
    for (const Case& c : cases) lib->GrabarLogQ2Cli(QString::fromUtf8(c.message));
    const QStringList got = lista();
    ASSERT_EQ(got.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].message);
        EXPECT_EQ(got[int(i)], QString::fromUtf8(cases[i].recorded));
    }
    EXPECT_TRUE(lib->gBoIndErro);
}

TEST_F(ErroresCliente, RecordedTextIsTrimmedAndCutTo1024) {
    const QString largo = QString(2000, QLatin1Char('a'));
    lib->GrabarLogQ2Cli(largo);
    lib->GrabarLogQ2Cli(QStringLiteral("  \t mensaje con blancos\r\n"));
    // Shows that trimming comes before cutting: a cut at 1024 first would keep the three blanks
    // and leave only 1021 letters.
    lib->GrabarLogQ2Cli(QStringLiteral("   ") + QString(1030, QLatin1Char('b')));
    // An empty message is still recorded and takes up a row.
    lib->GrabarLogQ2Cli(QString());
    const QStringList got = lista();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], QString(1024, QLatin1Char('a')));
    EXPECT_EQ(got[1], QStringLiteral("mensaje con blancos"));
    EXPECT_EQ(got[2], QString(1024, QLatin1Char('b')));
    EXPECT_EQ(got[3], QString());
}

// An entry is the operator's text, not a line of a file: accents, markup other than bold
// and characters no code page has stay as they are at any PaginaCodigos; inner control
// characters stay too.
TEST_F(ErroresCliente, TextKeepsEveryCharacterWhateverTheCodePage) {
    const QString textos[] = {
        QStringLiteral("Acción no válida: «Año» ÑANDÚ €"),
        QStringLiteral("<i>no</i> <script>x</script> <b>sí</b>"),
        QStringLiteral("línea 1\r\nlínea 2\tcon tab"),
        QStringLiteral("CAMPO17 no es un número: Ωmega ✓ Привет ภาษา ") + QString::fromUcs4(U"\U0001F600"),
    };
    qvtest::SettingsDir settings;
    for (int codePage : {1252, 1251, 1253, 874, 65001}) {
        SCOPED_TRACE(codePage);
        // The InicLog that follows empties the list, so the rows compared belong to this code page
        // alone.
        settings.writeTextos("[Regional]\r\nPaginaCodigos=" + QByteArray::number(codePage) + "\r\n");
        lib->InicLog();
        // The control character added at the end is trimmed like a blank, so each row must equal
        // the text without it, although the tab and line break inside the third text remain.
        for (const QString& t : textos) lib->GrabarLogQ2Cli(t + QStringLiteral("\x01"));
        const QStringList got = lista();
        ASSERT_EQ(got.size(), int(std::size(textos)));
        for (int i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], textos[i]);
        EXPECT_EQ(lib->ErroresRegistrados(), got);
    }
    // The cut at 1024 characters does not split a character in two.
    lib->InicLog();
    // The emoji takes two UTF-16 units, making 1025. Cutting at exactly 1024 would leave half of
    // the pair, so the whole character goes and 1023 letters remain.
    lib->GrabarLogQ2Cli(QString(1023, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(lista(), QStringList{QString(1023, QLatin1Char('a'))});
}

TEST_F(ErroresCliente, CodeTextsOfGrabarLogCli) {
    struct Case {
        rt::Variant code;
        const char* recorded;
    };
    // A fractional code is rounded with halves away from zero: 15.5 gives 16 and -2.5 gives -3,
    // where rounding to even would give -2. A null code leaves the place before the colon empty,
    // while an unassigned variant counts as 0.
    const Case cases[] = {
        {rt::Variant(int32_t(15)), "<b>15:</b>  Cuenta no existe"},
        {rt::Variant(QStringLiteral("E01")), "<b>E01:</b>  Cuenta no existe"},
        {rt::Variant::Null(), "<b>:</b>  Cuenta no existe"},
        {rt::Variant(15.5), "<b>16:</b>  Cuenta no existe"},
        {rt::Variant(-2.5), "<b>-3:</b>  Cuenta no existe"},
        {rt::Variant(QStringLiteral("42")), "<b>42:</b>  Cuenta no existe"},
        {rt::Variant(1234567.0), "<b>1234567:</b>  Cuenta no existe"},
        {rt::Variant(), "<b>0:</b>  Cuenta no existe"},
    };
    // The message gets the same cleanup as in GrabarLogQ2Cli; the two blanks after the bold code
    // are added by GrabarLogCli, not kept from this text.
    for (const Case& c : cases) lib->GrabarLogCli(c.code, QStringLiteral("  [ODBC]Cuenta no existe \r\n"));
    const QStringList got = lista();
    ASSERT_EQ(got.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].recorded);
        EXPECT_EQ(got[int(i)], QString::fromUtf8(cases[i].recorded));
    }

    // The whole entry is cut, markup included.
    lib->InicLog();
    lib->GrabarLogCli(rt::Variant(int32_t(7)), QString(2000, QLatin1Char('z')));
    const QStringList cut = lista();
    ASSERT_EQ(cut.size(), 1);
    // The code markup with its two blanks takes 11 characters, so 1013 of the 2000 letters fit.
    EXPECT_EQ(cut[0].size(), 1024);
    EXPECT_TRUE(cut[0].startsWith(QStringLiteral("<b>7:</b>  zzz")));
}

TEST_F(ErroresCliente, ResetEmptiesTheListAndTheIndicatorOnly) {
    lib->gSmCodigoEmpresa = 3;
    lib->gStCodUsua = QStringLiteral("ADMIN");
    lib->gInRmtLogP = 99;
    lib->GrabarLogQ2Cli(QStringLiteral("uno"));
    lib->GrabarLogQ2Cli(QStringLiteral("dos"));
    // Without this, the later check that the indicator is down could pass even if recording had
    // never raised it.
    ASSERT_TRUE(lib->gBoIndErro);
    lib->InicLog();
    EXPECT_TRUE(lista().isEmpty());
    EXPECT_TRUE(lib->ErroresRegistrados().isEmpty()) << "a run would tell the last run's errors";
    EXPECT_FALSE(lib->gBoIndErro);
    EXPECT_EQ(lib->gSmCodigoEmpresa, 3);
    EXPECT_EQ(lib->gStCodUsua, QStringLiteral("ADMIN"));
    EXPECT_EQ(lib->gInRmtLogP, 99);
    lib->GrabarLogQ2Cli(QStringLiteral("tres"));
    lib->GrabarLogCli(rt::Variant(int32_t(15)), QStringLiteral("cuatro"));
    EXPECT_EQ(lista(), (QStringList{QStringLiteral("tres"), QStringLiteral("<b>15:</b>  cuatro")}));
    // What a run puts in its result is what the list holds.
    EXPECT_EQ(lib->ErroresRegistrados(), lista());
}

// A plain TEST, since the fixture's SetUp would already have opened the list. It needs its own
// suite name because GoogleTest does not allow TEST and TEST_F in one suite.
TEST(ErroresClienteSinLista, RecordingBeforeTheFirstResetFails) {
    TDtmGnLibre lib(nullptr);
    EXPECT_FALSE(lib.CdsRptErrores->Active());
    try {
        lib.GrabarLogQ2Cli(QStringLiteral("x"));
        FAIL() << "recorded into a closed list";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("CdsRptErrores: Cannot perform this operation on a closed dataset"));
    }
    EXPECT_THROW(lib.GrabarLogCli(rt::Variant(int32_t(1)), QStringLiteral("x")), rt::EDatabaseError);
}

// A list sent as a data packet is taken over row by row, as it is; a bad packet adds nothing.
TEST_F(ErroresCliente, CopiarErroresTakesAPacketAsItIs) {
    lib->GrabarLogQ2Cli(QStringLiteral("antes"));
    // Lowered by hand after recording raised it, so the check below shows that copying a packet
    // leaves the indicator alone.
    lib->gBoIndErro = false;

    data::SClientDataSet origen;
    // The packet's column is TEX_EROR, whereas the list stores the text in TXT_ERRO.
    origen.AddField(QStringLiteral("TEX_EROR"), data::ftMemo);
    origen.CreateDataSet();
    const QStringList textos{QStringLiteral("  [ODBC] sin limpiar  "), QStringLiteral("<b>9:</b>  con marca"),
                             QString(1500, QLatin1Char('x')), QStringLiteral("control \x02 dentro"), QString()};
    for (const QString& t : textos) {
        origen.Append();
        origen.FieldByName(QStringLiteral("TEX_EROR"))->AsString(t);
        origen.Post();
    }
    lib->CopiarErrores(origen.XMLData());

    QStringList esperado{QStringLiteral("antes")};
    // Blanks, driver prefix, markup and control character all survive, unlike in a recorded
    // message. The length limit still holds: 1500 characters become 1024. The empty text keeps its
    // row.
    esperado << textos[0] << textos[1] << QString(1024, QLatin1Char('x')) << textos[3] << QString();
    EXPECT_EQ(lista(), esperado);
    EXPECT_FALSE(lib->gBoIndErro);

    // Not a packet, or a packet without TEX_EROR: the data set's error, nothing added.
    EXPECT_THROW(lib->CopiarErrores(QStringLiteral("<no es un paquete")), rt::EDatabaseError);
    data::SClientDataSet otro;
    otro.AddField(QStringLiteral("OTRO"), data::ftString, 10);
    otro.CreateDataSet();
    otro.Append();
    otro.FieldByName(QStringLiteral("OTRO"))->AsString(QStringLiteral("x"));
    otro.Post();
    try {
        lib->CopiarErrores(otro.XMLData());
        FAIL() << "a packet without TEX_EROR was taken";
    } catch (const rt::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TEX_EROR"))) << e.Message().toStdString();
    }
    // Still six rows, the one recorded first and the five copied: neither failed call added a
    // partial row.
    EXPECT_EQ(lista().size(), esperado.size());
}

TEST(ReporteVariables, AnsweredForTheExactNamesOnly) {
    TDtmGnLibre lib(nullptr);
    lib.gStCodUsua = QStringLiteral("ADMIN");
    lib.gStCodProg = QStringLiteral("QNmPlimo");
    lib.gStRptDefinicion = QStringLiteral("Definición");
    struct Case {
        const char* titulo;
        const char* name;
        const char* value;  // nullptr: left as the engine passed it
    };
    // Names match by exact case. The program code is answered under gStNomProg, and asking for
    // gStCodProg gets nothing. Only a title of exactly one blank is replaced by the default; an
    // empty one or two blanks pass through unchanged.
    const Case cases[] = {
        {"Reporte de Errores", "gStCodUsua", "ADMIN"},
        {"Reporte de Errores", "gStNomProg", "QNmPlimo"},
        {"Reporte de Errores", "gStRptDefinicion", "Definición"},
        {"Reporte de Errores", "gStTituloReporte", "Reporte de Errores"},
        {" ", "gStTituloReporte", "Reporte Errores"},
        {"", "gStTituloReporte", ""},
        {"  ", "gStTituloReporte", "  "},
        {"Reporte de Errores", "gstcodusua", nullptr},
        {"Reporte de Errores", "gStCodProg", nullptr},
        {"Reporte de Errores", "gSmCodEmpr", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / '" + c.titulo + "'");
        lib.gStTituloRpt = QString::fromUtf8(c.titulo);
        // A marker value, so that a name the module does not answer can be told from one answered
        // with an empty text.
        rt::Variant value(QStringLiteral("sin tocar"));
        lib.RptErroresGetValue(QString::fromUtf8(c.name), value);
        EXPECT_EQ(value.AsString(), c.value ? QString::fromUtf8(c.value) : QStringLiteral("sin tocar"));
    }

    // The run's line comes first under the title, with or without a definition.
    const struct { const char* subtitulo; const char* definicion; const char* linea; } lineas[] = {
        {"Fecha de proceso: 31/10/2020 - Enviar JSON", "", "Fecha de proceso: 31/10/2020 - Enviar JSON"},
        {"Fecha de proceso: 31/10/2020 - Enviar JSON", "Definición", "Fecha de proceso: 31/10/2020 - Enviar JSON\nDefinición"},
        {"", "", ""},
    };
    for (const auto& l : lineas) {
        SCOPED_TRACE(l.linea);
        lib.gStSubtituloRpt = QString::fromUtf8(l.subtitulo);
        lib.gStRptDefinicion = QString::fromUtf8(l.definicion);
        rt::Variant value;
        lib.RptErroresGetValue(QStringLiteral("gStRptDefinicion"), value);
        EXPECT_EQ(value.AsString(), QString::fromUtf8(l.linea));
    }
}

// Every library operation is an operation of the module.
TEST(ModuloLibreria, OffersTheStatelessOperations) {
    TDtmGnLibre lib(nullptr);
    EXPECT_EQ(lib.NombreMes(10, QLatin1Char('C')), QStringLiteral("OCTUBRE"));
    // The zero after the separator must be kept: 12,05 and not 12,5.
    EXPECT_EQ(lib.FormatearNumero(12.05L, QStringLiteral(","), 2), QStringLiteral("12,05"));
    // Both end days count, giving 31 where subtracting the dates gives 30.
    EXPECT_EQ(lib.DiasEntre(rt::EncodeDate(2020, 1, 1), rt::EncodeDate(2020, 1, 31), QStringLiteral("A")), 31);
    EXPECT_EQ(lib.TimeEllapsed(0, rt::EncodeTime(1, 2, 3, 0)), QStringLiteral("0D:1H:2M:3S."));
    EXPECT_TRUE(lib.EsNumero(rt::Variant(QStringLiteral("12"))));
    EXPECT_EQ(lib.Month(rt::EncodeDate(2020, 10, 31)), 10);
}

} // namespace
