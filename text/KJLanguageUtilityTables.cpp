/*
 * Keeps weekday and month names, full and abbreviated, as constant rows and finds the row for a
 * language number. Four lookup functions each switch on the number and return a pointer to the
 * first entry of a row, which the caller then indexes. Several numbers may share a row, and a
 * number without one gives null, so the result has to be tested before it is indexed. The rows
 * have static storage, so the pointers stay valid for the whole run and nothing is to be freed.
 * The four functions do not cover quite the same numbers, so a row from one does not promise a row
 * from another.
 */
#include "text/internal/KJLanguageUtilityTables.h"

// The spellings are data as the product shipped them, including their irregularities.

namespace vx::text {
namespace {

using DayRow = const char* const[kDaysInWeek];
using MonthRow = const char* const[kMonthsInYear];

// The full-name rows run from Monday at index 0 to Sunday at index 6, and a new one must keep that
// order. Too many entries fail to compile, but too few compile and leave null pointers at the end.
DayRow kDaysEnglish = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
DayRow kDaysFrench = {"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"};
DayRow kDaysGerman = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
DayRow kDaysItalian = {"Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato", "Domenica"};
DayRow kDaysSpanish = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};
DayRow kDaysDutch = {"Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrijdag", "Zaterdag", "Zondag"};
DayRow kDaysDanish = {"Mandag", "Tirsdag", "Onsdag", "Torsdag", "Fredag", "Lørdag", "Søndag"};
DayRow kDaysFinnish = {"Maanantai", "Tiistai",  "Keskiviikko", "Torstai",
                       "Perjantai", "Lauantai", "Sunnuntai"};
DayRow kDaysPortuguese = {"Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira",
                          "Sexta-feira",   "Sábado",      "Domingo"};
// This row and the Chinese and Korean ones below also serve as the abbreviated names of their
// languages, so a change here shows in both forms.
DayRow kDaysJapanese = {"月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日"};
DayRow kDaysChinese = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
DayRow kDaysKorean = {"월요일", "화요일", "수요일", "목요일", "금요일", "토요일", "일요일"};

// Abbreviations differ in length, here "Thur" beside "Mon", so code that lays them out cannot
// count on a fixed width.
DayRow kAbbrDaysEnglish = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
DayRow kAbbrDaysFrench = {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"};
DayRow kAbbrDaysGerman = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
DayRow kAbbrDaysItalian = {"Lun", "Mar", "Mer", "Gio", "Ven", "Sab", "Dom"};
// Single letters, with "X" for Wednesday, which keeps it apart from the "M" of Tuesday.
DayRow kAbbrDaysSpanish = {"L", "M", "X", "J", "V", "S", "D"};
DayRow kAbbrDaysDutch = {"Ma", "Di", "Wo", "Do", "Vr", "Za", "Zo"};
DayRow kAbbrDaysDanish = {"Man", "Tir", "Ons", "Tor", "Fre", "Lør", "Søn"};
// AbbrDayNames returns this row for language 9, while DayNames gives that language the English
// row.
DayRow kAbbrDaysSwedish = {"Mån", "Tis", "Ons", "Tor", "Fre", "Lör", "Sön"};
DayRow kAbbrDaysFinnish = {"ma", "ti", "ke", "to", "pe", "la", "su"};
DayRow kAbbrDaysRussian = {"Пн", "Дт", "Ср", "Чт", "Пт", "Сб", "Дс"};
DayRow kAbbrDaysPortuguese = {"Seg", "Ter", "Qua", "Qui", "Sex", "Sab", "Dom"};
DayRow kAbbrDaysPolish = {"Po", "Wt", "Śv", "Cz", "Pt", "So", "N"};
DayRow kAbbrDaysThai = {"อา", "จ", "อ", "พ", "พฤ", "ศ", "ส"};
DayRow kAbbrDaysCzech = {"Po", "Út", "St", "Čt", "Pá", "So", "Ne"};

// Month rows start with January at index 0, so month 3 is found at index 2. As with the weekdays,
// a row that is too short would end in null pointers.
MonthRow kMonthsEnglish = {"January", "February", "March",     "April",   "May",      "June",
                           "July",    "August",   "September", "October", "November", "December"};
MonthRow kMonthsFrench = {"janvier", "Février", "mars",      "avril",   "mai",      "juin",
                          "juillet", "Août",    "septembre", "octobre", "novembre", "Décembre"};
MonthRow kMonthsGerman = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
MonthRow kMonthsItalian = {"Gennaio", "Febbraio", "Marzo",     "Aprile",  "Maggio",   "Giugno",
                           "Luglio",  "Agosto",   "Settembre", "Ottobre", "Novembre", "Dicembre"};
MonthRow kMonthsSpanish = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                           "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
MonthRow kMonthsDutch = {"Januari", "Februari", "Maart",     "April",   "Mei",      "Juni",
                         "Juli",    "Augustus", "September", "Oktober", "November", "December"};
MonthRow kMonthsDanish = {"januar", "februar", "marts",     "april",   "maj",      "juni",
                          "juli",   "august",  "september", "oktober", "november", "december"};
MonthRow kMonthsSwedish = {"Januari", "Februari", "Mars",      "April",   "Maj",      "Juni",
                           "Juli",    "Augusti",  "September", "Oktober", "November", "December"};
MonthRow kMonthsFinnish = {"tamikuu",  "helmikuu", "maaliskuu", "huhtikuu", "toukokuu",  "kesäkuu",
                           "heinäkuu", "elokuu",   "syyskuu",   "lokakuu",  "marraskuu", "joulukuu"};
MonthRow kMonthsPortuguese = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                              "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
// Digits, an ASCII space, then the month sign.
MonthRow kMonthsJapanese = {"1 月", "2 月", "3 月", "4 月",  "5 月",  "6 月",
                            "7 月", "8 月", "9 月", "10 月", "11 月", "12 月"};
MonthRow kMonthsPolish = {"Styczeń", "Luty",     "Marzec",   "Kwiecień",   "Maj",      "Czerwiec",
                          "Lipiec",  "Sierpień", "Wrzesień", "Padziernik", "Listopad", "Grudzień"};
// Digits and month sign stand together here, without the space that the Japanese row has.
MonthRow kMonthsChinese = {"1月", "2月", "3月", "4月",  "5月",  "6月",
                           "7月", "8月", "9月", "10月", "11月", "12月"};
// Some months are written with digits and others spelled out, so the text cannot be built from the
// month number and has to come from the table.
MonthRow kMonthsKorean = {"1월",  "이월", "3월", "4월",  "오월", "유월",
                          "칠월", "팔월", "9월", "10월", "11월", "십이월"};

// The abbreviations hold no full stop of their own. The month-first and day-first date patterns
// add one after the name, so a stop stored here would appear twice.
MonthRow kAbbrMonthsEnglish = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
MonthRow kAbbrMonthsFrench = {"jan",  "Fév",  "mar",  "Avr", "mai", "juin",
                              "juil", "Août", "sept", "oct", "nov", "Déc"};
MonthRow kAbbrMonthsGerman = {"Jan", "Feb", "Mär", "Apr", "Mai", "Jun",
                              "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
MonthRow kAbbrMonthsItalian = {"Gen", "Feb", "Mar", "Apr", "Mag", "Giu",
                               "Lug", "Ago", "Set", "Ott", "Nov", "Dic"};
// Lengths run from two letters ("En", "Ag") to four ("Mayo"), so these cannot be had by cutting
// the full names to a fixed width.
MonthRow kAbbrMonthsSpanish = {"En",  "Feb", "Mar", "Abr", "Mayo", "Jun",
                               "Jul", "Ag",  "Sep", "Oct", "Nov",  "Dic"};
MonthRow kAbbrMonthsDutch = {"Jan", "Feb", "Mrt", "Apr", "Mei", "Jun",
                             "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
MonthRow kAbbrMonthsSwedish = {"Jan", "Feb", "Mar", "Apr", "Maj", "Jun",
                               "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};
MonthRow kAbbrMonthsPortuguese = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                  "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
MonthRow kAbbrMonthsPolish = {"Sty", "Lut", "Mar", "Kwi", "Maj", "Cze",
                              "Lip", "Sie", "Wrz", "Paź", "Lis", "Gru"};

} // namespace

// Languages 9, 13, 16 and 19 share the English row here although AbbrDayNames has rows of their
// own for them, so the full and the short name of a day can be in different languages.
const char* const* DayNames(uint32_t languageId) {
    switch (languageId) {
    case 1:
    case 2:
    case 9:
    case 12:
    case 13:
    case 16:
    case 19:
        return kDaysEnglish;
    case 3:
        return kDaysFrench;
    case 4:
        return kDaysGerman;
    case 5:
        return kDaysItalian;
    case 6:
        return kDaysSpanish;
    case 7:
        return kDaysDutch;
    case 8:
    // Language 10 shares this row with 8, but has no case in the other three lookups: it gets
    // weekday names, yet null for abbreviated days and for months.
    case 10:
        return kDaysDanish;
    case 11:
        return kDaysFinnish;
    case 14:
    // 14 and 35 share their row in all four lookups. They differ in the date layouts, where 14
    // writes dashes and 35 slashes.
    case 35:
        return kDaysPortuguese;
    case 15:
        return kDaysJapanese;
    case 17:
    case 18:
        return kDaysChinese;
    case 20:
        return kDaysKorean;
    default:
        return nullptr;
    }
}

// Covers a slightly different set of languages than DayNames: 10 and 12 give null here, while 26
// is found here alone.
const char* const* AbbrDayNames(uint32_t languageId) {
    switch (languageId) {
    case 1:
    case 2:
        return kAbbrDaysEnglish;
    case 3:
        return kAbbrDaysFrench;
    case 4:
        return kAbbrDaysGerman;
    case 5:
        return kAbbrDaysItalian;
    case 6:
        return kAbbrDaysSpanish;
    case 7:
        return kAbbrDaysDutch;
    case 8:
        return kAbbrDaysDanish;
    case 9:
        return kAbbrDaysSwedish;
    case 11:
        return kAbbrDaysFinnish;
    case 13:
        return kAbbrDaysRussian;
    case 14:
    case 35:
        return kAbbrDaysPortuguese;
    case 15:
        // The full names stand in for abbreviations here, as they do for 17, 18 and 20 below.
        return kDaysJapanese;
    case 16:
        return kAbbrDaysPolish;
    case 17:
    case 18:
        return kDaysChinese;
    case 19:
        return kAbbrDaysThai;
    case 20:
        return kDaysKorean;
    case 26:
        return kAbbrDaysCzech;
    default:
        return nullptr;
    }
}

// Answers for exactly the same languages as AbbrMonthNames, so a language that has one form of the
// month names has the other. A new language should be added to both to keep this true.
const char* const* MonthNames(uint32_t languageId) {
    switch (languageId) {
    case 1:
    case 2:
    case 12:
    case 13:
    case 19:
        return kMonthsEnglish;
    case 3:
        return kMonthsFrench;
    case 4:
        return kMonthsGerman;
    case 5:
        return kMonthsItalian;
    case 6:
        return kMonthsSpanish;
    case 7:
        return kMonthsDutch;
    case 8:
        return kMonthsDanish;
    case 9:
        return kMonthsSwedish;
    case 11:
        return kMonthsFinnish;
    case 14:
    case 35:
        return kMonthsPortuguese;
    case 15:
        return kMonthsJapanese;
    case 16:
        return kMonthsPolish;
    case 17:
    case 18:
        return kMonthsChinese;
    case 20:
        return kMonthsKorean;
    default:
        return nullptr;
    }
}

const char* const* AbbrMonthNames(uint32_t languageId) {
    switch (languageId) {
    case 1:
    case 2:
    // 8 and 11 take the English abbreviations, while MonthNames gives each of them a row of its
    // own.
    case 8:
    case 11:
    case 12:
    case 13:
    case 19:
        return kAbbrMonthsEnglish;
    case 3:
        return kAbbrMonthsFrench;
    case 4:
        return kAbbrMonthsGerman;
    case 5:
        return kAbbrMonthsItalian;
    case 6:
        return kAbbrMonthsSpanish;
    case 7:
        return kAbbrMonthsDutch;
    case 9:
        return kAbbrMonthsSwedish;
    case 14:
    case 35:
        return kAbbrMonthsPortuguese;
    case 16:
        return kAbbrMonthsPolish;
    // These languages abbreviate months by their full names.
    case 15:
        return kMonthsJapanese;
    case 17:
    case 18:
        return kMonthsChinese;
    case 20:
        return kMonthsKorean;
    default:
        return nullptr;
    }
}

} // namespace vx::text
