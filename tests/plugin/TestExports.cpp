// The plug-in as a host sees it: CNmPlimo.odql opened with dlopen and its exports called
// through dlsym, with the demo database behind the application server.

#include "proce/DemoSession.h"

#include "proce/SessionGlobals.h"
#include "runtime/ComString.h"
#include "runtime/Exceptions.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"

#include <QRegularExpression>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

using LoadW = uintptr_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                            const char16_t*, const char16_t*, const char16_t*, const char16_t*);
using LoadB = uintptr_t (*)(int32_t, rt::BSTR, rt::BSTR, rt::BSTR, rt::BSTR, rt::BSTR, rt::BSTR, rt::BSTR, rt::BSTR);
using Unload = void (*)();
using IdB = rt::BSTR (*)();
using IdW = const char16_t* (*)(const char16_t**);
using Tamano = void (*)(int32_t, int32_t);
using TamanoW = void (*)(const QString&, const QString&);
using Altura = void (*)(int32_t);

// Opens the plug-in library and checks what its exports do as a host would see it: identity texts,
// session globals copied on load, components created and freed, and form sizes. Plugin looks an
// export up by name at each use, Registry listens to the application object for arrivals and
// departures, and ExportsTest joins the library with recorded dialogs. A load returns a window
// handle that the tests turn back into a widget; TearDown unloads again, which does nothing after
// a test that already did so. The UTF-16 helper lends the string's own buffer, so its argument
// must outlive the call.
const char16_t* u(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

struct Plugin {
    // RTLD_NOW makes an unresolved symbol fail here, as a null handle, and not at a later call.
    // RTLD_NODELETE keeps the library mapped after dlclose, so its code and static data stay valid
    // for objects that still refer to them and for the next test that opens it.
    void* handle = dlopen(QV_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    template <typename F>
    F fn(const char* name) {
        void* p = handle ? dlsym(handle, name) : nullptr;
        // The missing name is recorded as a test failure, and the caller then gets a null function
        // pointer.
        if (!p) ADD_FAILURE() << "no export " << name;
        return reinterpret_cast<F>(p);
    }
    ~Plugin() {
        if (handle) dlclose(handle);
    }
};

// Names of the components that join and leave the application's registry.
struct Registry {
    QList<QObject*> inserted;
    QStringList removed;
    QList<QMetaObject::Connection> links;
    Registry() {
        links << QObject::connect(ui::Application(), &ui::TApplication::componentInserted,
                                  [this](QObject* o) { inserted << o; });
        // The name comes with the signal and is stored as text, so nothing has to be read from the
        // departing object later.
        links << QObject::connect(ui::Application(), &ui::TApplication::componentRemoved,
                                  [this](QObject*, const QString& n) { removed << n; });
    }
    ~Registry() {
        // The handlers capture this object while the application outlives it; without the
        // disconnect a later signal would run on a destroyed Registry.
        for (auto& l : links) QObject::disconnect(l);
    }
    QStringList insertedNames() const {
        QStringList n;
        // Names are read when asked for, not at insertion. A pointer no longer among the
        // application's components may dangle, so it is shown as "?" without being dereferenced.
        for (QObject* o : inserted) n << (ui::Application()->Components().contains(o) ? o->objectName() : QStringLiteral("?"));
        return n;
    }
};

class ExportsTest : public qvtest::DemoSessionTest {
protected:
    void SetUp() override {
        // A fatal check, because the tests call exports through this handle; dlerror gives the
        // loader's reason.
        ASSERT_NE(plugin.handle, nullptr) << dlerror();
        auto rec = std::make_unique<ui::RecordingDialogs>();
        saved = ui::setDialogs(std::move(rec));
        ui::Application()->setTag(1);
    }
    void TearDown() override {
        // Frees whatever a test left loaded while the library is still open and the recorded
        // dialogs are still installed.
        if (plugin.handle) plugin.fn<Unload>("QOpUnLoadDll")();
        ui::setDialogs(std::move(saved));
    }

    uintptr_t loadW(const QString& parametros = QString(), const QString& version = QStringLiteral("1.0.0;31/10/2020")) {
        return plugin.fn<LoadW>("QOpLoadDllW")(77, u(QStringLiteral("local")), u(QStringLiteral("DEMO")),
                                               u(QStringLiteral("srv01")), u(QStringLiteral("ADMIN")),
                                               u(QStringLiteral("Centinela-9c1e")), u(QStringLiteral("1")),
                                               u(parametros), u(version));
    }

    Plugin plugin;
    std::unique_ptr<ui::IDialogs> saved;
};

TEST_F(ExportsTest, IdentityValuesHaveTheirFormsAndWorkBeforeALoad) {
    const QRegularExpression guid(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QRegularExpression token(QStringLiteral("^[0-9a-f]{16}$"));
    // The lengths follow from the forms: 32 hex digits, 4 hyphens and 2 braces make 38, and
    // "QNmPlimoBD.QNmPlimo" is 10 + 1 + 8 = 19 characters.
    const struct { const char* b; const char* w; int length; } cases[] = {
        {"getServerGuidNet", "getServerGuidNetW", 38},
        {"getServerNameNet", "getServerNameNetW", 19},
        {"getServerPublicT", "getServerPublicTW", 16},
    };
    QStringList values;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b);
        rt::BSTR b = plugin.fn<IdB>(c.b)();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(rt::SysStringLen(b), uint32_t(c.length));
        const QString value = rt::fromBSTR(b);
        // The caller owns the string from the narrow export and frees it once copied; the pointer
        // from the wide export is not freed.
        rt::SysFreeString(b);

        const char16_t* slot = nullptr;
        const char16_t* r = plugin.fn<IdW>(c.w)(&slot);
        // The wide export both returns the pointer and stores it in the caller's slot; the next
        // call shows that the slot may be null.
        EXPECT_EQ(r, slot);
        EXPECT_EQ(plugin.fn<IdW>(c.w)(nullptr), r);  // a constant that lives as long as the library
        EXPECT_EQ(QString::fromUtf16(r), value);
        values << value;
    }
    EXPECT_TRUE(guid.match(values[0]).hasMatch()) << values[0].toStdString();
    EXPECT_EQ(values[1], QStringLiteral("QNmPlimoBD.QNmPlimo"));
    EXPECT_TRUE(token.match(values[2]).hasMatch()) << values[2].toStdString();
}

TEST_F(ExportsTest, LoadCopiesTheSessionAndCreatesTheModulesInOrder) {
    Registry reg;
    // The quoted part is taken out of the parameter list and kept whole, inner blanks included, so
    // the list is p1 and p2 and the quoted text lands in gStParHpv without its quotes.
    const uintptr_t handle = loadW(QStringLiteral("p1 \"AND COD_EMPL = 5\" p2"));
    QWidget* form = QWidget::find(WId(handle));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmPlimo"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Plano Contable Velmor"));
    EXPECT_EQ(reg.insertedNames(), (QStringList{"DtmGnLibre", "DtmNmPlimo", "FrmNmPlimo"}));

    EXPECT_EQ(gStProtocolo, QStringLiteral("local"));
    EXPECT_EQ(gStAliasCnx, QStringLiteral("DEMO"));
    EXPECT_EQ(gStParSrv, QStringLiteral("srv01"));
    EXPECT_EQ(gStParUsu, QStringLiteral("ADMIN"));
    EXPECT_EQ(gStParPas, QStringLiteral("Centinela-9c1e"));
    EXPECT_EQ(gStParEmp, QStringLiteral("1"));
    EXPECT_EQ(gSlParams, (QStringList{"p1", "p2"}));
    EXPECT_EQ(gStParHpv, QStringLiteral("AND COD_EMPL = 5"));
    EXPECT_EQ(gStVersionCliente, QStringLiteral("1.0.0"));
    EXPECT_EQ(gStFechaCliente, QStringLiteral("31/10/2020"));
    EXPECT_EQ(gStNombProg, QStringLiteral("QNmPlimo"));
    EXPECT_EQ(gStServerGUID.size(), 38);
    EXPECT_NE(gStServerGUID, gStServerGUIDNet);
    EXPECT_EQ(gStServerName, QStringLiteral("QNmPlimo.QNmPlimoDmr"));
    EXPECT_EQ(gStServerNameNet, QStringLiteral("QNmPlimoBD.QNmPlimo"));
    EXPECT_EQ(gStPublicKeyToken.size(), 16);

    plugin.fn<Unload>("QOpUnLoadDll")();
    // Freed in the reverse of the creation order, the form before the two modules it works with.
    EXPECT_EQ(reg.removed, (QStringList{"FrmNmPlimo", "DtmNmPlimo", "DtmGnLibre"}));
    EXPECT_EQ(QWidget::find(WId(handle)), nullptr);
    plugin.fn<Unload>("QOpUnLoadDll")();  // the references are clear: nothing happens
    EXPECT_EQ(reg.removed.size(), 3);
    EXPECT_EQ(gSlParams, (QStringList{"p1", "p2"}));  // unload leaves the session as it is
}

TEST_F(ExportsTest, TheComStringEntryPointTakesTheSameSession) {
    const QStringList args = {"local", "DEMO", "", "ADMIN", "", "1", "  x  ", "2.5.1;01/02/2021;extra"};
    std::vector<rt::BSTR> b;
    for (const QString& a : args) b.push_back(rt::SysAllocString(a));
    const uintptr_t handle = plugin.fn<LoadB>("QOpLoadDll")(0, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    for (rt::BSTR s : b) rt::SysFreeString(s);  // the plug-in kept copies
    ASSERT_NE(QWidget::find(WId(handle)), nullptr);
    EXPECT_EQ(gStAliasCnx, QStringLiteral("DEMO"));
    EXPECT_EQ(gSlParams, (QStringList{"", "x"}));  // leading blanks give an empty first item
    EXPECT_EQ(gStParHpv, QString());
    EXPECT_EQ(gStVersionCliente, QStringLiteral("2.5.1"));
    EXPECT_EQ(gStFechaCliente, QStringLiteral("01/02/2021;extra"));  // everything after the first ";"
}

TEST_F(ExportsTest, ParameterTextsOfEveryShape) {
    // 32763 letters plus the four characters of " fin" give a text of exactly 32767 characters.
    const QString largo = QString(32767 - 4, QLatin1Char('x')) + QStringLiteral(" fin");
    // A text of blanks alone skips the parser: the list keeps its old items and the text goes
    // unchanged to gStParHpv. An opening quote at the start leaves an empty first item, and
    // without a closing quote the words after it stay ordinary items: "abc" and "def".
    const struct { const char* name; QString text; QStringList params; QString hpv; } cases[] = {
        {"blank only: the parser does not run", QStringLiteral(" \t \r\n"), {"sentinel"}, QStringLiteral(" \t \r\n")},
        {"empty", QString(), {"sentinel"}, QString()},
        {"unclosed quote", QStringLiteral("\"abc def"), {"", "abc", "def"}, QString()},
        {"quotes only", QStringLiteral("\"\"\""), {"", ""}, QString()},
        {"a tab inside a token", QStringLiteral("a\tb"), {"a\tb"}, QString()},
        {"non-ASCII", QStringLiteral("año \"AND ÑU = 'ü'\""), {"año"}, QStringLiteral("AND ÑU = 'ü'")},
        {"32,767 characters", largo, {QString(32763, QLatin1Char('x')), "fin"}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again before each load, so a list the load left alone can be told from one it
        // rebuilt.
        gSlParams = QStringList{"sentinel"};
        ASSERT_NE(QWidget::find(WId(loadW(c.text))), nullptr);
        EXPECT_EQ(gSlParams, c.params);
        EXPECT_EQ(gStParHpv, c.hpv);
        plugin.fn<Unload>("QOpUnLoadDll")();
    }
}

TEST_F(ExportsTest, MissingTextsReadAsEmptyAndAFailedFormIsNotKept) {
    Registry reg;
    const int before = ui::Application()->ComponentCount();
    // No alias at all: the form's creation cannot reach a server and raises to the host.
    EXPECT_THROW(plugin.fn<LoadW>("QOpLoadDllW")(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr),
                 rt::EDatabaseError);
    EXPECT_EQ(gStAliasCnx, QString());
    EXPECT_EQ(gStParUsu, QString());
    EXPECT_EQ(gStVersionCliente, QString());
    EXPECT_EQ(gStFechaCliente, QString());
    // The two modules made before the form stay for the unload; the form is gone.
    EXPECT_EQ(ui::Application()->ComponentCount(), before + 2);
    EXPECT_EQ(ui::Application()->FindComponent(QStringLiteral("FrmNmPlimo")), nullptr);
    EXPECT_NE(ui::Application()->FindComponent(QStringLiteral("DtmNmPlimo")), nullptr);
    plugin.fn<Unload>("QOpUnLoadDll")();
    EXPECT_EQ(ui::Application()->ComponentCount(), before);
    // The form is in the list because it had joined the registry before its creation failed; it
    // left during that failure, and the unload then freed the two modules.
    EXPECT_EQ(reg.removed, (QStringList{"FrmNmPlimo", "DtmNmPlimo", "DtmGnLibre"}));
}

TEST_F(ExportsTest, ResizeEntryPointsReachTheForm) {
    auto tamano = plugin.fn<Tamano>("CambiarTamano");
    auto tamanoW = plugin.fn<TamanoW>("CambiarTamanoW");
    auto altura = plugin.fn<Altura>("CambiarAltura");
    tamano(10, 10);  // before a load there is no form: nothing happens
    altura(10);

    QWidget* form = QWidget::find(WId(loadW()));
    ASSERT_NE(form, nullptr);
    tamano(900, 650);
    EXPECT_EQ(form->size(), QSize(900, 650));
    tamanoW(QStringLiteral("800"), QStringLiteral("600"));
    EXPECT_EQ(form->size(), QSize(800, 600));
    altura(400);
    // Only the height changes; the width of 800 from the previous call stays.
    EXPECT_EQ(form->size(), QSize(800, 400));

    // Both texts must convert before the form is touched: in the second row 700 is a good width,
    // but the height is written with letters O, so the size stays as it was.
    const struct { const char* ancho; const char* alto; } malos[] = {{"abc", "600"}, {"700", "6OO"}, {"", "1"}, {"1.5", "2"}};
    for (const auto& m : malos) {
        SCOPED_TRACE(m.ancho);
        EXPECT_THROW(tamanoW(QString::fromLatin1(m.ancho), QString::fromLatin1(m.alto)), rt::EConvertError);
        EXPECT_EQ(form->size(), QSize(800, 400));  // nothing resized
    }
}

} // namespace
