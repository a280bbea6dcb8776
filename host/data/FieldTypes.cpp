/*
 * Classifies field types: which in-memory storage holds a type's values, which types are text and
 * which have a size limit, plus the mapping between types and their names. storageOf() is the base
 * of the grouping, and TField builds its conversions on its answer. The name lookups scan one
 * shared table in both directions, so a name written by one is read back by the other.
 */
#include "FieldTypes.h"

#include <array>
#include <utility>

namespace data {

namespace {

// One entry per type, and the array size must equal their number. Too many entries fail to
// compile, while too few leave a trailing pair with a null name pointer that the lookups would
// then use.
constexpr std::array<std::pair<TFieldType, const char*>, 30> kNames{{
    {ftUnknown, "Unknown"},     {ftString, "String"},       {ftFixedChar, "FixedChar"},
    {ftWideString, "WideString"}, {ftFixedWideChar, "FixedWideChar"}, {ftMemo, "Memo"},
    {ftWideMemo, "WideMemo"},   {ftSmallint, "Smallint"},   {ftInteger, "Integer"},
    {ftLargeint, "Largeint"},   {ftWord, "Word"},           {ftLongWord, "LongWord"},
    {ftShortint, "Shortint"},   {ftByte, "Byte"},           {ftAutoInc, "AutoInc"},
    {ftBoolean, "Boolean"},     {ftFloat, "Float"},         {ftSingle, "Single"},
    {ftExtended, "Extended"},   {ftCurrency, "Currency"},   {ftBCD, "BCD"},
    {ftFMTBcd, "FMTBcd"},       {ftDate, "Date"},           {ftTime, "Time"},
    {ftDateTime, "DateTime"},   {ftTimeStamp, "TimeStamp"}, {ftBlob, "Blob"},
    {ftBytes, "Bytes"},         {ftVarBytes, "VarBytes"},   {ftGraphic, "Graphic"},
}};

} // namespace

Storage storageOf(TFieldType t) {
    switch (t) {
    case ftSmallint: case ftInteger: case ftLargeint: case ftWord: case ftLongWord:
    case ftShortint: case ftByte: case ftAutoInc:
        return Storage::Int;
    case ftFloat: case ftSingle: case ftExtended: case ftCurrency: case ftBCD: case ftFMTBcd:
        return Storage::Float;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        return Storage::DateTime;
    case ftBoolean:
        return Storage::Bool;
    case ftBlob: case ftBytes: case ftVarBytes: case ftGraphic:
        return Storage::Bytes;
    // Text types are listed without a default label, so a compiler can warn when a new type is not
    // placed in a group. ftUnknown is stored as text too.
    case ftUnknown: case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
    case ftMemo: case ftWideMemo:
        break;
    }
    return Storage::Text;
}

// ftUnknown is excluded although it is stored as text, so a field of that type gets no size.
bool isTextType(TFieldType t) { return storageOf(t) == Storage::Text && t != ftUnknown; }

// Memo types are text without a length limit, so writes do not cut them.
bool isSizedTextType(TFieldType t) {
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar;
}

QString fieldTypeName(TFieldType t) {
    for (const auto& [type, name] : kNames)
        if (type == t) return QString::fromLatin1(name);
    return QStringLiteral("Unknown");
}

// Letter case is ignored, and an unlisted name gives ftUnknown rather than an error.
TFieldType fieldTypeFromName(const QString& name) {
    for (const auto& [type, text] : kNames)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) return type;
    return ftUnknown;
}

} // namespace data
