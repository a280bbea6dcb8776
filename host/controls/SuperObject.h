#pragma once

#include <QString>
#include <memory>

#include <nlohmann/json_fwd.hpp>

namespace controls {

/// A reference to a JSON value (object, array, string...), shared like the host's JSON
/// interface: copies refer to the same value. A null reference is "no object".
using ISuperObject = std::shared_ptr<nlohmann::json>;

/// Parses a JSON text ("{}" gives an empty object); rt::EConvertError when it does not read.
ISuperObject SO(const QString& text);
/// A new empty array.
ISuperObject SA();

/// Sets member `name` of an object to `value` (an object, array...) or to a string.
void setMember(const ISuperObject& object, const QString& name, const ISuperObject& value);
void setString(const ISuperObject& object, const QString& name, const QString& value);
/// The array member `name` of an object (created empty when absent).
ISuperObject arrayMember(const ISuperObject& object, const QString& name);
/// Appends a copy of `item` to an array.
void append(const ISuperObject& array, const ISuperObject& item);
/// Writes the value to a file without indentation, every character outside ASCII as a
/// JSON escape; through a temporary, so a failed write leaves any earlier file whole.
/// rt::EInOutError when the file cannot be written.
void saveTo(const ISuperObject& value, const QString& fileName);
/// The compact ASCII text of the value.
QString asJson(const ISuperObject& value);

} // namespace controls
