#pragma once
// The per-user settings store: text values under (application "Трапезар", section, key),
// kept in one INI file. Nothing is cached: every read and write opens the file anew,
// so a second running copy sees each change at once.

#include <QString>

#include <optional>
#include <QVariant>

namespace settings {

// Section indices of the store.
enum Section : int {
    Data = 0,
    Documents = 1,
    Bl = 2,
    Prod = 3,
    MB_Del = 4, // "MB" as the delete operation addresses it
    MB = 5,
    Language = 6,
    Losses = 7,
    HelpSystem = 8,
    User = 9,
    UserInterface = 10,
    Documents_TTK = 11,
    Documents_TTKk = 12,
    Documents_TK = 13,
    Documents_TTKk_prom = 14,
    Calc = 15,
    ShablonMenu = 16,
    ShablonOP1 = 17,
    Server = 18,
};

// The section name of an index, or an empty text for an index outside the table.
QString sectionName(int index);

// The settings file of this user: $XDG_CONFIG_HOME/Трапезар/settings.ini.
QString settingsFile();

QString Reg_Get(int section, const QString& key, const QVariant& def);
void Reg_Save(int section, const QString& key, const QVariant& value);
void Reg_Del(int section, const QString& key);
// True when the key is stored (even empty).
bool Reg_Exists(int section, const QString& key);
// Many keys of one section in one reading of the file; a key not there gives def.
QStringList Reg_Get_Many(int section, const QStringList& keys, const QString& def);

// The same operations on a section addressed by name (a window's caption, "UserInterface").
QString Reg_Get(const QString& section, const QString& key, const QVariant& def);
void Reg_Save(const QString& section, const QString& key, const QVariant& value);
void Reg_Del(const QString& section, const QString& key);
bool Reg_Exists(const QString& section, const QString& key);
// A numeric setting read as a whole number; text that is no number gives the default.
int Reg_Get_Int(const QString& section, const QString& key, int def);

// The global markup percentage ("Calc"/"GlobalNac"); empty or unreadable text gives 0.
double Global_Nac();

// Which price a product delivered by several suppliers is costed at, when the costing names
// no supplier ("Calc"/"SeveralSuppliers"): none (costed at 0, the rule of old), the latest
// supply, or the average of the suppliers' prices.
enum class SeveralSuppliers { None = 0, Latest = 1, Average = 2 };
SeveralSuppliers Several_Suppliers();

// The text form a value is stored in: flags "True"/"False", numbers as locale decimal text.
QString valueText(const QVariant& value);

// A key with its section and default, read where it is used.
struct Key {
    int section;
    const char* name;
    const char* def;
    QString get() const;
    // The value as a number (a decimal comma or point, as a user types it); nothing when it
    // is none. Every number the settings hold is read through it.
    std::optional<double> typed() const;
    // The same, the default when it is none.
    double number() const;
    void save(const QVariant& value) const;
};

// Every key of the numbered sections, with its default.
namespace keys {
// "Data"; the default of "Dir_book" depends on the program's folder (see startup).
inline constexpr Key Dir_book{Data, "Dir_book", ""};
inline constexpr Key Dir_of_Base{Data, "Dir_of_Base", "DB"};
// Days after which a base file closed cleanly and untouched since is read whole again at
// start all the same (0: at every start).
inline constexpr Key WholeCheckDays{Data, "WholeCheckDays", "7"};
// "Documents"
inline constexpr Key Shablon_Folder{Documents, "Shablon_Folder", "Шаблоны"};
// The printer documents go to when the user chose one (none: the system's default).
inline constexpr Key Printer{Documents, "Printer", ""};
// Where the school's daily file is published (a folder, https:// or sftp://), the login file
// for it (none: ~/.netrc) and the key an sftp:// site takes.
inline constexpr Key SchoolPublish{Documents, "SchoolPublish", ""};
inline constexpr Key SchoolNetrc{Documents, "SchoolNetrc", ""};
inline constexpr Key SchoolSshKey{Documents, "SchoolSshKey", ""};
// "Bl"
inline constexpr Key NameBlBase{Bl, "NameBlBase", "bl_base.mdb"};
inline constexpr Key Table_Bl_Bases{Bl, "Table_Bl_Bases", "Base_ID"};
// Offset of the digit coding of recipe texts; absent until an installation knows it.
inline constexpr Key Code_Offset{Bl, "Code_Offset", ""};
// "Prod"
inline constexpr Key dbProd{Prod, "dbProd", "db011.MDB"};
inline constexpr Key tbProd{Prod, "tbProd", "dt010"};
inline constexpr Key tbProdCalc{Prod, "tbProdCalc", "dt102"};
// The points-of-sale table is read from the same key with another default.
inline constexpr Key tbReal{Prod, "tbProdCalc", "dt103"};
inline constexpr Key tbNakl{Prod, "tbNakl", "dt104"};
inline constexpr Key tbMenu{Prod, "tbMenu", "Menu"};
inline constexpr Key tbEDI{Prod, "tbEDI", "dt105"};
// "User"
inline constexpr Key Name_Org{User, "Name_Org", ""};
inline constexpr Key Name_Pop{User, "Name_Pop", ""};
// "True" once the first document has asked for the names above.
inline constexpr Key Names_Asked{User, "Names_Asked", ""};
// The school's names for its daily menu file were asked once already.
inline constexpr Key School_Asked{User, "School_Asked", ""};
// "Calc"
inline constexpr Key NameBase{Calc, "NameBase", "db101.mdb"};
inline constexpr Key Table_Client{Calc, "Table_Client", "dt101"};
inline constexpr Key boolProcUseInBase{Calc, "boolProcUseInBase", "True"};
inline constexpr Key GlobalNac{Calc, "GlobalNac", "0"};
inline constexpr Key SeveralSuppliers{Calc, "SeveralSuppliers", "0"};
// The largest quantity, price or markup a supply may hold.
inline constexpr Key MaxAmount{Calc, "MaxAmount", "1000000000"};
// The most eaters, staff or portions a day, and the largest output or line weight in grams.
inline constexpr Key MaxPortions{Calc, "MaxPortions", "1000000"};
inline constexpr Key MaxOutput{Calc, "MaxOutput", "1000000"};
inline constexpr Key bReCalcPrice{Calc, "bReCalcPrice", "0"};
inline constexpr Key lCodeReCalc{Calc, "lCodeReCalc", "0"};
inline constexpr Key summ100bl{Calc, "summ100bl", "Общая стоимость сырьевого набора на 100 блюд"};
inline constexpr Key Nac{Calc, "Nac", "Наценка"};
inline constexpr Key sale1bl{Calc, "sale1bl", "Продажная цена одного блюда"};
inline constexpr Key out{Calc, "out", "Выход в готовом виде"};
inline constexpr Key ZavTit{Calc, "ZavTit", "Зав. производством"};
inline constexpr Key EconTit{Calc, "EconTit", "Экономист по ценам"};
inline constexpr Key DirTit{Calc, "DirTit", "УТВЕРЖДАЮ: Директор"};
inline constexpr Key sNameOrg{Calc, "sNameOrg", "D1"};
inline constexpr Key sNamePOP{Calc, "sNamePOP", "D2"};
inline constexpr Key sNameCard{Calc, "sNameCard", "F4"};
inline constexpr Key sTitleCard{Calc, "sTitleCard", "A3"};
inline constexpr Key sTitle{Calc, "sTitle", "КАЛЬКУЛЯЦИОННАЯ КАРТОЧКА № "};
inline constexpr Key sDay{Calc, "sDay", "C5"};
inline constexpr Key sMonth{Calc, "sMonth", "E5"};
inline constexpr Key sYear{Calc, "sYear", "H5"};
inline constexpr Key sRask{Calc, "sRask", "M4"};
inline constexpr Key sNumCard{Calc, "sNumCard", "L3"};
inline constexpr Key sNumCalc{Calc, "sNumCalc", "L3"};
inline constexpr Key lNum{Calc, "lNum", "1"};
inline constexpr Key lName{Calc, "lName", "2"};
inline constexpr Key lNorm{Calc, "lNorm", "9"};
inline constexpr Key lPrice{Calc, "lPrice", "J"};
inline constexpr Key lSumm{Calc, "lSumm", "L"};
inline constexpr Key lFSTr{Calc, "lFSTr", "7"};
inline constexpr Key dSumm{Calc, "dSumm", "0"};
inline constexpr Key dKoefPrice{Calc, "dKoefPrice", "1"};
inline constexpr Key dKoefNorm{Calc, "dKoefNorm", "1"};
// Menu variant n lives under "Menu" + n, n = 1 to 100.
inline constexpr int MenuKeyCount = 100;
QString menuKey(int n);
// "ШаблонМеню", the layout of the menu export
inline constexpr Key FirstRow{ShablonMenu, "ПерваяСтрока", "10"};
inline constexpr Key FirstCol{ShablonMenu, "ПерваяКолонка", "1"};
inline constexpr Key NameCol{ShablonMenu, "КолонкаИмя", "2"};
inline constexpr Key OutCol{ShablonMenu, "КолонкаВыход", "9"};
inline constexpr Key PriceCol{ShablonMenu, "КолонкаЦена", "10"};
inline constexpr Key BoldGroups{ShablonMenu, "ВыделятьЖГруппы", "True"};
// Where the listing names its day, point of sale and variant; empty: not written.
inline constexpr Key DateCell{ShablonMenu, "ЯчейкаДаты", "B4"};
inline constexpr Key PointCell{ShablonMenu, "ЯчейкаТочки", "B5"};
inline constexpr Key VariantCell{ShablonMenu, "ЯчейкаВарианта", "B6"};
// Where the listing writes energy, proteins, fats and carbohydrates beside the price; 0: not.
inline constexpr Key EnergyCol{ShablonMenu, "КолонкаКкал", "11"};
inline constexpr Key ProteinsCol{ShablonMenu, "КолонкаБелки", "12"};
inline constexpr Key FatsCol{ShablonMenu, "КолонкаЖиры", "13"};
inline constexpr Key CarbsCol{ShablonMenu, "КолонкаУглеводы", "14"};
// The organisation's codes and department, for the unified card form.
inline constexpr Key OKPO{User, "OKPO", ""};
inline constexpr Key OKDP{User, "OKDP", ""};
inline constexpr Key Department{User, "Podrazdelenie", ""};
// The card's form: "0" the card laid out by the settings above, "1" the unified form ОП-1.
inline constexpr Key CardForm{Calc, "CardForm", "0"};
// The day's requisition: "0" the menu-requisition of form 0504202, "1" a requisition to the store.
inline constexpr Key RequisitionForm{Calc, "RequisitionForm", "0"};
// The materially responsible person the requisitions name (the storekeeper).
inline constexpr Key StorePerson{User, "MOL", ""};
// A store's own responsible person: Calc "MOL<store>", the store's number after the name.
inline constexpr const char* StorePersonOf = "MOL";
// How the store values its issues: "0" FIFO, "1" the average.
inline constexpr Key StoreValuation{Calc, "StoreValuation", "0"};
// "True": one store for every point of sale (store 0).
inline constexpr Key OneStore{Calc, "OneStore", "False"};
// The store supplies go into, by its point's code; none: the first point's.
inline constexpr Key SupplyStore{Calc, "SupplyStore", ""};
// Who posts, on a workstation of files: the journal's name for the user.
inline constexpr Key UserName{User, "UserName", ""};
// "ШаблонОП1", the layout of the unified card (template op1.xlt).
inline constexpr Key Op1OrgCell{ShablonOP1, "ЯчейкаОрганизации", "B6"};
inline constexpr Key Op1DepartmentCell{ShablonOP1, "ЯчейкаПодразделения", "B8"};
inline constexpr Key Op1OkpoCell{ShablonOP1, "ЯчейкаОКПО", "U6"};
inline constexpr Key Op1OkdpCell{ShablonOP1, "ЯчейкаОКДП", "U8"};
inline constexpr Key Op1DishCell{ShablonOP1, "ЯчейкаБлюда", "B10"};
inline constexpr Key Op1RecipeCell{ShablonOP1, "ЯчейкаНомераБлюда", "U10"};
inline constexpr Key Op1NumberCell{ShablonOP1, "ЯчейкаНомера", "F13"};
inline constexpr Key Op1DateCell{ShablonOP1, "ЯчейкаДаты", "H13"};
inline constexpr Key Op1GroupRow{ShablonOP1, "СтрокаГрупп", "15"};
inline constexpr Key Op1HeadRow{ShablonOP1, "СтрокаЗаголовка", "17"};
inline constexpr Key Op1FirstGroupCol{ShablonOP1, "ПервыйСтолбецГрупп", "4"};
inline constexpr Key Op1Total{ShablonOP1, "Итог", "Общая стоимость сырьевого набора на 100 блюд"};
inline constexpr Key Op1Markup{ShablonOP1, "Наценка", "Наценка, %"};
inline constexpr Key Op1Sale{ShablonOP1, "Цена", "Продажная цена одного блюда"};
inline constexpr Key Op1Out{ShablonOP1, "Выход", "Выход одного блюда в готовом виде, грамм"};
inline constexpr Key Op1Sign1{ShablonOP1, "Подпись1", "Заведующий производством"};
inline constexpr Key Op1Sign2{ShablonOP1, "Подпись2", "Калькуляцию составил"};
inline constexpr Key Op1Sign3{ShablonOP1, "Подпись3", "УТВЕРЖДАЮ Руководитель"};
// The signers' names as the form decodes them ("И. И. Иванова"); empty: a line to write on.
inline constexpr Key Op1Name1{ShablonOP1, "Расшифровка1", ""};
inline constexpr Key Op1Name2{ShablonOP1, "Расшифровка2", ""};
inline constexpr Key Op1Name3{ShablonOP1, "Расшифровка3", ""};
// "Documents\\TK" and "Documents\\TTK": where the technological card (template tk.xlt) and the
// technical-technological card (ttk.xlt) write; the rest of a card follows its table.
inline constexpr Key TkOrgCell{Documents_TK, "ЯчейкаОрганизации", "D3"};
inline constexpr Key TkNumberCell{Documents_TK, "ЯчейкаНомера", ""};
inline constexpr Key TkTitleCell{Documents_TK, "ЯчейкаЗаголовка", "A9"};
inline constexpr Key TkDishCell{Documents_TK, "ЯчейкаБлюда", "C11"};
inline constexpr Key TkRecipeCell{Documents_TK, "ЯчейкаНомераРецептуры", "C12"};
inline constexpr Key TkCollectionCell{Documents_TK, "ЯчейкаСборника", "C13"};
inline constexpr Key TkFirstRow{Documents_TK, "СтрокаТаблицы", "15"};
inline constexpr Key TkSignature{Documents_TK, "Подпись", "Ответственный исполнитель"};
inline constexpr Key TtkOrgCell{Documents_TTK, "ЯчейкаОрганизации", "D3"};
inline constexpr Key TtkNumberCell{Documents_TTK, "ЯчейкаНомера", ""};
inline constexpr Key TtkTitleCell{Documents_TTK, "ЯчейкаЗаголовка", "A9"};
inline constexpr Key TtkDishCell{Documents_TTK, "ЯчейкаБлюда", "C11"};
inline constexpr Key TtkFirstRow{Documents_TTK, "ПерваяСтрока", "13"};
inline constexpr Key TtkSignature{Documents_TTK, "Подпись", "Ответственный исполнитель"};
// What section 2 of a card says when the dish has no text of its own.
inline constexpr Key TtkRawText{Documents_TTK, "ТребованияКСырью",
                                "Продовольственное сырьё, пищевые продукты и полуфабрикаты, используемые для изготовления блюда, "
                                "должны соответствовать требованиям нормативных и технических документов и иметь документы, "
                                "подтверждающие их безопасность и качество."};
// "Server": the PostgreSQL server the bases are on; without a database named, the bases
// are files. No password is kept here: libpq's own ~/.pgpass or PGPASSWORD, or asked at start.
inline constexpr Key ServerHost{Server, "Host", ""};
inline constexpr Key ServerPort{Server, "Port", ""};
inline constexpr Key ServerDatabase{Server, "Database", ""};
inline constexpr Key ServerUser{Server, "User", ""};
inline constexpr Key ServerSslMode{Server, "SslMode", ""};
// Seconds to wait for the server to answer a connection, and for one statement.
inline constexpr Key ServerConnectTimeout{Server, "ConnectTimeout", "10"};
inline constexpr Key ServerStatementTimeout{Server, "StatementTimeout", "120"};
} // namespace keys

// Sections addressed by name, with their keys and defaults.
namespace named {
inline constexpr const char* Products = "Продукты";
inline constexpr const char* Menu = "Меню";
inline constexpr const char* Suppliers = "Поставщики";
inline constexpr const char* UserInterface = "UserInterface";
// Window geometry, in twips.
inline constexpr const char* WindowState = "WindowState";
inline constexpr const char* Height = "Height";
inline constexpr const char* Width = "Width";
inline constexpr const char* Top = "Top";
inline constexpr const char* Left = "Left";
inline constexpr int DefHeight = 4755;
inline constexpr int DefWidth = 5655;
inline constexpr int DefTop = 0;
inline constexpr int DefLeft = 0;
inline constexpr const char* Popup_Meh_XP = "Popup_Meh_XP";
inline constexpr const char* Popup_Meh_GradientHighlight = "Popup_Meh_GradientHighlight";
} // namespace named

} // namespace settings
