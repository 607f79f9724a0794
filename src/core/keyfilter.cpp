/*
 * Decides whether a key code may pass into a field of a given data type, and upper-cases letter
 * codes. For a key press the code is a character code; for a key going down or up it is a
 * virtual-key code. Type_Check turns its loosely typed data-type and event arguments into enums
 * and checks the code against the ranges for that pair. Anything it does not recognise is refused.
 */
#include "core/keyfilter.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// Unknown stands for any type or event that is not recognised; every check answers false for it.
enum class DataType { String, Int, Double, Unknown };
enum class KeyEvent { Press, UpDown, Unknown };

using Range = std::pair<int, int>;

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// A text argument is compared upper-cased, so "double" and "Double" agree. Any other variant must
// convert to 0, 1 or 2, and one that cannot convert gives Unknown.
DataType dataTypeOf(const QVariant &v)
{
    if (isText(v)) {
        const QString t = v.toString().toUpper();
        if (t == QLatin1String("STRING"))
            return DataType::String;
        if (t == QLatin1String("INT"))
            return DataType::Int;
        if (t == QLatin1String("DOUBLE"))
            return DataType::Double;
        return DataType::Unknown;
    }
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        return DataType::Unknown;
    switch (n) {
    case 0:
        return DataType::String;
    case 1:
        return DataType::Int;
    case 2:
        return DataType::Double;
    default:
        return DataType::Unknown;
    }
}

// Text is matched the same way as in dataTypeOf. As numbers, 2 is a press, while 0 and 1 are both
// up/down, so these checks never tell down from up.
KeyEvent eventOf(const QVariant &v)
{
    if (isText(v)) {
        const QString t = v.toString().toUpper();
        if (t == QLatin1String("KEYPRESS"))
            return KeyEvent::Press;
        if (t == QLatin1String("KEYUP") || t == QLatin1String("KEYDOWN"))
            return KeyEvent::UpDown;
        return KeyEvent::Unknown;
    }
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        return KeyEvent::Unknown;
    if (n == 2)
        return KeyEvent::Press;
    if (n == 0 || n == 1)
        return KeyEvent::UpDown;
    return KeyEvent::Unknown;
}

// Both bounds are inclusive; a single allowed code is written as a range such as {8, 8}.
bool inAny(int code, std::initializer_list<Range> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [code](const Range &r) {
        return code >= r.first && code <= r.second;
    });
}

// Character codes a typed key may have.
bool pressAllowed(int code, DataType type)
{
    // String allows the ASCII letters 65–90 and 97–122. Int allows the digits 48–57, and Double
    // adds 46 to them. Every type also takes 8 and 13, and String alone takes 32.
    switch (type) {
    case DataType::String:
        return inAny(code, {{65, 90}, {97, 122}, {8, 8}, {13, 13}, {32, 32}});
    case DataType::Int:
        return inAny(code, {{48, 57}, {8, 8}, {13, 13}});
    case DataType::Double:
        return inAny(code, {{48, 57}, {8, 8}, {13, 13}, {46, 46}});
    case DataType::Unknown:
        return false;
    }
    return false;
}

// Virtual-key codes of keys that go down or up: editing, navigation, modifier and function keys
// besides the characters of the type.
bool upDownAllowed(int code, DataType type)
{
    switch (type) {
    case DataType::String:
        return inAny(code,
                     {{65, 90},
                      {8, 9},
                      {12, 13},
                      {16, 20},
                      {32, 40},
                      {27, 27},
                      {44, 46},
                      {92, 93},
                      {112, 123},
                      {144, 145}});
    case DataType::Int:
        return inAny(code,
                     {{48, 57},
                      {96, 105},
                      {8, 8},
                      {12, 13},
                      {16, 20},
                      {33, 40},
                      {27, 27},
                      {44, 46},
                      {92, 93},
                      {112, 123},
                      {144, 145}});
    case DataType::Double:
        // The key-press set, applied to virtual-key codes.
        return pressAllowed(code, type);
    case DataType::Unknown:
        return false;
    }
    return false;
}

} // namespace

// The event picks the set of codes, and the data type picks the ranges within it. For example,
// code 53 with "INT" and "KEYPRESS" is allowed, while the same call with "STRING" is refused.
bool Type_Check(int keyCode, const QVariant &dataType, const QVariant &event)
{
    const DataType type = dataTypeOf(dataType);
    switch (eventOf(event)) {
    case KeyEvent::Press:
        return pressAllowed(keyCode, type);
    case KeyEvent::UpDown:
        return upDownAllowed(keyCode, type);
    case KeyEvent::Unknown:
        return false;
    }
    return false;
}

// Only lower-case ASCII letters change: 97 becomes 65, and 122 becomes 90. Any other code, such as
// 65 or 48, is returned unchanged.
int ChangeCase(int keyCode)
{
    return keyCode >= 97 && keyCode <= 122 ? keyCode - 32 : keyCode;
}
