/*
 * Builds, changes and writes JSON trees through shared references. Values put into a tree are
 * copied, while arrayMember hands out a reference into the tree itself.
 */
#include "SuperObject.h"

#include "runtime/AtomicFile.h"
#include "runtime/Exceptions.h"

#include <nlohmann/json.hpp>

namespace controls {

ISuperObject SO(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // With exceptions off, a syntax error comes back as a discarded value, which the next line
    // turns into the host's own error.
    auto v = nlohmann::json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (v.is_discarded()) throw rt::EConvertError(QStringLiteral("Invalid JSON text"));
    return std::make_shared<nlohmann::json>(std::move(v));
}

ISuperObject SA() { return std::make_shared<nlohmann::json>(nlohmann::json::array()); }

void setMember(const ISuperObject& object, const QString& name, const ISuperObject& value) {
    (*object)[name.toStdString()] = value ? *value : nlohmann::json();
}

void setString(const ISuperObject& object, const QString& name, const QString& value) {
    (*object)[name.toStdString()] = value.toStdString();
}

// The result shares ownership of the whole object, so the array outlives the caller's reference to
// it. A member of another kind is replaced by an empty array and its value is lost.
ISuperObject arrayMember(const ISuperObject& object, const QString& name) {
    auto& member = (*object)[name.toStdString()];
    if (!member.is_array()) member = nlohmann::json::array();
    // A view onto the member itself: changes through it land in the object.
    return ISuperObject(object, &member);
}

void append(const ISuperObject& array, const ISuperObject& item) { array->push_back(*item); }

QString asJson(const ISuperObject& value) {
    // Invalid UTF-8 in a string is replaced instead of raising an error.
    return QString::fromStdString(value->dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}

void saveTo(const ISuperObject& value, const QString& fileName) {
    rt::AtomicFile out(fileName);
    out.write(asJson(value).toLatin1());
    out.commit();
}

} // namespace controls
