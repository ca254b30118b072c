#include "support/test_env.h"

#include "core/app/helpers.h"


using namespace helpers;

class HelpersTest : public TestEnv {};

TEST_F(HelpersTest, Num4PadsToFourDigits)
{
    const struct {
        qint16 n;
        const char* text;
    } cases[] = {{0, "0000"}, {7, "0007"}, {42, "0042"}, {123, "0123"}, {1234, "1234"}, {9999, "9999"}, {-5, "00-5"}};
    for (const auto& c : cases) EXPECT_EQ(Num4(c.n), c.text) << c.n;
    EXPECT_TRUE(boxes->take().isEmpty());
}

TEST_F(HelpersTest, Num4RefusesFiveDigitsWithItsBox)
{
    EXPECT_EQ(Num4(12345), "");
    const auto b = boxes->take();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].text, crLines({"Невозможно обработать данное число: 12345", "Длина больше 4"}));
    EXPECT_EQ(b[0].title, "Ведорис");
    EXPECT_EQ(b[0].icon, prompts::Icon::Critical);
    EXPECT_EQ(b[0].buttons, prompts::Ok);
}

TEST_F(HelpersTest, TreeKeysReadBack)
{
    EXPECT_EQ(Key_Num_Mid("blu00030012"), 3);
    EXPECT_EQ(Key_Num_End("blu00030012"), 12);
    EXPECT_EQ(Key_Num_Mid("bbl0002"), 2);
    EXPECT_EQ(Key_Num_End("bbl0002"), 2);
    EXPECT_EQ(Key_Num_Mid(""), 0);
    EXPECT_EQ(Key_Num_End(""), 0);
    EXPECT_EQ(Key_Num_Mid("0"), 0);
    // What Num4 writes, the readers read.
    for (qint16 a : {1, 17, 999, 9999})
        for (qint16 b : {1, 250, 9999}) {
            const QString key = QStringLiteral("pro") + Num4(a) + Num4(b);
            EXPECT_EQ(Key_Num_Mid(key), a);
            EXPECT_EQ(Key_Num_End(key), b);
        }
}

TEST_F(HelpersTest, SumOutAddsTheParts)
{
    const struct {
        const char* text;
        double sum;
    } cases[] = {{"150/50", 200}, {"100\\20/5", 125}, {"", 0}, {"250", 250}, {"200/15/7", 222}, {"7,5/2,5", 10}};
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_DOUBLE_EQ(Sum_Out(c.text, &ok), c.sum) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    for (const char* bad : {"150//50", "abc", "150/", "1.5"}) {
        bool ok = true;
        Sum_Out(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(HelpersTest, MonthNames)
{
    EXPECT_EQ(Date_Str(3, true, true), "Марта");
    EXPECT_EQ(Date_Str(3, false, false), "март");
    EXPECT_EQ(Date_Str(QStringLiteral("01"), false, true), "января");
    EXPECT_EQ(Date_Str(12, true, false), "Декабрь");
    EXPECT_EQ(Date_Str(5, false, true), "мая");
    EXPECT_EQ(Date_Str(13, true, true), "");
    EXPECT_EQ(Date_Str(0, false, false), "");
    EXPECT_EQ(Date_Str(QStringLiteral("май"), false, false), "");
}

TEST_F(HelpersTest, NumberBoxKeys)
{
    for (int admitted : std::initializer_list<int>{8, 13, 0, 26, '5', '0', '9', ','}) EXPECT_TRUE(Key_Num(admitted)) << admitted;
    for (int refused : std::initializer_list<int>{27, '.', '-', 'a', ' ', 0x0431}) EXPECT_FALSE(Key_Num(refused)) << refused;
}

TEST_F(HelpersTest, LocaleNumbers)
{
    EXPECT_EQ(Num_Text(12.5), "12,5");
    EXPECT_EQ(Num_Text(1234567.25), "1234567,25");
    EXPECT_EQ(Num_Text(0.1), "0,1");
    EXPECT_EQ(Num_Text(2.1589333333333336), "2,1589333333333336");
    bool ok = false;
    EXPECT_EQ(Text_Num("2,1589333333333336", &ok), 2.1589333333333336);
    EXPECT_TRUE(ok);
    for (const char* bad : {"", ",", "-", "1.5", "abc"}) {
        Text_Num(bad, &ok);
        EXPECT_FALSE(ok) << bad;
    }
}

TEST_F(HelpersTest, TypedNumbersTakeACommaOrAPointAndNothingElse)
{
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"120", true, 120},          {" 53,5 ", true, 53.5},  {"-0.04", true, -0.04},   {"0,1", true, 0.1},
                 {"2,1589333333333336", true, 2.1589333333333336},   {"1e3", true, 1000},      {"+7", true, 7},
                 {"1,5,0", false, 0},         {"1.5,0", false, 0},     {"-", false, 0},         {",", false, 0},
                 {"", false, 0},              {"1O", false, 0},        {"inf", false, 0},       {"nan", false, 0},
                 {"1e999", false, 0},         {"--1", false, 0},       {"12 5", false, 0}};
    for (const auto& c : cases) {
        bool ok = !c.ok;
        const double v = Typed_Num(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text; // exactly the nearest double, as the slower reading gives
    }
}
