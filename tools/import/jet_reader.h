#pragma once
// A reader of Jet 3, Jet 4 and ACE (.mdb, .accdb) files that trusts nothing it reads:
// every page number, offset, length and count is checked against the file before it is
// followed, every chain of pages is walked at most once, and whatever does not add up is
// reported as damage with the page it was found on. It reads; it never writes.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jet {

// Column kinds as the file codes them.
enum ColumnType : uint8_t {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    Long = 0x04,
    Money = 0x05,
    Float = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0a,
    Ole = 0x0b,
    Memo = 0x0c,
    Guid = 0x0f,
    Numeric = 0x10,
    Complex = 0x12,
    BigInt = 0x13,
    ExtDateTime = 0x14,
};

struct Column {
    QString name;
    uint8_t type = 0;
    int number = 0;      // its bit in the null mask and its number in index keys
    int varIndex = 0;    // its place in a row's table of variable-length offsets
    int fixedOffset = 0; // its place among a row's fixed-length values
    int length = 0;
    uint8_t flags = 0;
    uint8_t extFlags = 0;
    int precision = 0, scale = 0;
    // Required and AllowZeroLength as the column's properties say (nothing when unsaid).
    std::optional<bool> required, allowZeroLength;
    // The kind a calculated column's results are stored in (its properties say; the
    // column's own code may differ).
    std::optional<uint8_t> resultType;

    bool isFixed() const { return flags & 0x01; }
    bool isAutoNumber() const { return flags & 0x04; }
    bool isCalculated() const { return (extFlags & 0xc0) != 0; }
    // The kind its values are read as.
    uint8_t valueType() const { return isCalculated() && resultType ? *resultType : type; }
};

struct Index {
    QString name;
    std::vector<std::pair<int, bool>> keys; // column number, descending
    bool unique = false;
    bool foreignKey = false; // the referencing half of a relationship: no index of its own
    bool primaryKey = false;
};

// One value of a row, in the kinds a SQLite base holds.
struct Value {
    enum Kind { Null, Int, Real, Text, Blob } kind = Null;
    int64_t i = 0;
    double d = 0;
    QByteArray bytes; // UTF-8 text, or the bytes of a blob
};

struct TableDef {
    QString name;
    uint32_t page = 0;
    uint32_t storedRows = 0;   // the count the definition keeps (may lag behind the pages)
    int64_t nextCounter = 0;   // the counter value the file would give next
    std::vector<Column> columns; // in the order of their numbers
    std::vector<Index> indexes;
    int varColumns = 0;
};

struct CatalogEntry {
    QString name;
    uint32_t page = 0;
    QByteArray properties; // LvProp: the columns' properties
};

struct LinkedTable {
    QString name;
    QString source; // the file or connection it lives in
};

class Reader {
public:
    Reader();
    ~Reader();

    // Opens the file; false, with why, when it is no Jet file or cannot be read.
    bool open(const std::string& path, std::string* why);
    bool isJet3() const;
    uint32_t pageCount() const;

    // The user tables in the order of the catalogue, and the linked ones left out.
    bool catalog(std::vector<CatalogEntry>* tables, std::vector<LinkedTable>* linked, std::string* why);
    bool table(const CatalogEntry& entry, TableDef* def, std::string* why);

    // Every live row of a table in stored order; row gets the values in column order and
    // answers false to stop. False, with why, when a page or a row cannot be read whole.
    using RowSink = std::function<bool(const std::vector<Value>& row)>;
    bool rows(const TableDef& def, const RowSink& row, std::string* why);

    // What was carried as well as it could be: characters no code page knows (replaced
    // by U+FFFD), per table.
    int64_t replacedCharacters() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace jet
