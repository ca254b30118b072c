/*
 * Saves settings and reads them back by section number, by section name and through key objects
 * that carry their own default. Numbers are stored as text with a decimal comma, and one parsing
 * rule turns such text back into numbers for Global_Nac, typed and Reg_Get_Int. The tests work on
 * the one file settingsFile() names, two of them also writing it from outside, and the first test
 * needs that file not to exist when it starts.
 */
#include "support/test_env.h"

#include "core/app/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

using namespace settings;

class SettingsTest : public TestEnv {};

TEST_F(SettingsTest, MissingKeysGiveTheirDefaults)
{
    EXPECT_EQ(keys::Dir_of_Base.get(), "DB");
    EXPECT_EQ(keys::Shablon_Folder.get(), "Шаблоны");
    EXPECT_EQ(keys::NameBlBase.get(), "bl_base.mdb");
    EXPECT_EQ(keys::dbProd.get(), "db011.MDB");
    EXPECT_EQ(keys::tbProdCalc.get(), "dt102");
    EXPECT_EQ(keys::tbReal.get(), "dt103");
    EXPECT_EQ(keys::sTitle.get(), "КАЛЬКУЛЯЦИОННАЯ КАРТОЧКА № ");
    EXPECT_EQ(keys::DirTit.get(), "УТВЕРЖДАЮ: Директор");
    EXPECT_EQ(keys::FirstRow.get(), "10");
    EXPECT_EQ(Reg_Get(named::Products, "col1", 200), "200");
    // Reading writes nothing.
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(SettingsTest, ValuesRoundTripBySectionIndexAndByName)
{
    // The stored column is the exact text kept for each type: 12.5 becomes 12,5, the whole number
    // 100.0 loses its fraction and false becomes False.
    struct Case {
        int section;
        const char* key;
        QVariant value;
        const char* stored;
    } cases[] = {
        {Calc, "GlobalNac", 12.5, "12,5"},
        {Calc, "GlobalNac2", 100.0, "100"},
        {Calc, "lFSTr", 7, "7"},
        {Calc, "boolProcUseInBase", false, "False"},
        {User, "Name_Org", QStringLiteral("ООО «Трапеза»"), "ООО «Трапеза»"},
        {ShablonMenu, "ПерваяСтрока", QStringLiteral("12"), "12"},
        {Calc, "summ100bl", QStringLiteral(""), ""},
    };
    for (const Case& c : cases) {
        Reg_Save(c.section, c.key, c.value);
        // The fallback text matches no stored value, so a lost value cannot pass as one read back.
        EXPECT_EQ(Reg_Get(c.section, c.key, "default"), QString::fromUtf8(c.stored)) << c.key;
        EXPECT_EQ(Reg_Get(sectionName(c.section), c.key, "default"), QString::fromUtf8(c.stored)) << c.key;
    }
    // An empty stored value is not replaced by the default.
    EXPECT_EQ(Reg_Get(Calc, "summ100bl", "x"), "");

    Reg_Save(named::Menu, named::Height, 4000);
    EXPECT_EQ(Reg_Get_Int(named::Menu, named::Height, 1), 4000);
    Reg_Del(named::Menu, named::Height);
    EXPECT_EQ(Reg_Get_Int(named::Menu, named::Height, 1), 1);

    Reg_Del(Calc, "lFSTr");
    EXPECT_EQ(Reg_Get(Calc, "lFSTr", "7?"), "7?");
}

TEST_F(SettingsTest, SectionsWithBackslashAndCyrillicNamesStayApart)
{
    // The sections are all written before the first is read, under the same key and with their own
    // names as values; two names falling together would show the later one.
    for (int s : {Documents, Documents_TTK, Documents_TTKk, ShablonMenu, Calc}) Reg_Save(sectionName(s), "k", sectionName(s));
    for (int s : {Documents, Documents_TTK, Documents_TTKk, ShablonMenu, Calc})
        EXPECT_EQ(Reg_Get(sectionName(s), "k", ""), sectionName(s));
    EXPECT_EQ(sectionName(Documents_TTKk_prom), "Documents\\TTKk_prom");
    EXPECT_EQ(sectionName(MB), "MB");
    EXPECT_EQ(sectionName(MB_Del), "MB");
    // A number that belongs to no section gives an empty name.
    EXPECT_EQ(sectionName(4 + 100), "");
    // Documents is the outer group of Documents\TTK; removing the key from the inner one must
    // leave the outer one's.
    Reg_Del(Documents_TTK, "k");
    EXPECT_EQ(Reg_Get(sectionName(Documents_TTK), "k", "gone"), "gone");
    EXPECT_EQ(Reg_Get(sectionName(Documents), "k", ""), "Documents");
}

TEST_F(SettingsTest, GlobalMarkupIsReadAsLocaleNumber)
{
    EXPECT_EQ(Global_Nac(), 0);
    keys::GlobalNac.save(QStringLiteral(""));
    EXPECT_EQ(Global_Nac(), 0);
    keys::GlobalNac.save(7.25);
    EXPECT_EQ(Global_Nac(), 7.25);
    keys::GlobalNac.save(QStringLiteral("3,5"));
    EXPECT_EQ(Global_Nac(), 3.5);
}

TEST_F(SettingsTest, EveryNumberInTheSettingsReadsAsAUserTypesIt)
{
    // One rule for every number kept: a decimal comma or point, blanks around, nothing else.
    const struct {
        const char* stored;
        std::optional<double> read;
    } cases[] = {{"31.5", 31.5}, {"31,5", 31.5}, {" 7 ", 7}, {"-2,25", -2.25}, {"1.234,5", std::nullopt}, {"", std::nullopt}, {"12%", std::nullopt}};
    for (const auto& c : cases) {
        keys::GlobalNac.save(QString::fromUtf8(c.stored));
        EXPECT_EQ(keys::GlobalNac.typed(), c.read) << c.stored;
        EXPECT_EQ(Global_Nac(), c.read.value_or(0)) << c.stored;
        Reg_Save(Calc, "Width", QString::fromUtf8(c.stored));
        // Unreadable text falls back to the caller's -1, while 31,5 is rounded to 32 and -2,25 to
        // -2.
        EXPECT_EQ(Reg_Get_Int("Calc", "Width", -1), c.read ? qRound(*c.read) : -1) << c.stored;
    }
}

TEST_F(SettingsTest, HandEditedCommaValueReadsAsOneText)
{
    {
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
        // The inner scope closes the file, so its text is on disk before the first read.
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // QSettings takes an unquoted comma in an INI file for a list separator, so the two parts
        // have to come back joined as one text.
        f.write("[Calc]\nGlobalNac=12,5\n");
    }
    EXPECT_EQ(Reg_Get(Calc, "GlobalNac", "0"), "12,5");
    EXPECT_EQ(Global_Nac(), 12.5);
}

TEST_F(SettingsTest, EveryChangeIsSeenByTheNextReadAtOnce)
{
    // Another running copy writes the file behind our back.
    Reg_Save(User, "Name_Pop", QStringLiteral("Столовая"));
    {
        // Leaving the scope destroys this object, which writes its change out before the read
        // below.
        QSettings other(settingsFile(), QSettings::IniFormat);
        other.setValue(QStringLiteral("User/Name_Pop"), QStringLiteral("Буфет"));
    }
    EXPECT_EQ(Reg_Get(User, "Name_Pop", ""), "Буфет");
}

TEST_F(SettingsTest, PricesAndPointsOfSaleReadOneKey)
{
    // The two keys have different defaults, dt102 and dt103, but share one stored value, so a save
    // through one is read through the other.
    keys::tbProdCalc.save(QStringLiteral("prices2"));
    EXPECT_EQ(keys::tbProdCalc.get(), "prices2");
    EXPECT_EQ(keys::tbReal.get(), "prices2");
}
