// Tests of the fuzz target's reference reading of tables: numbers, fields,
// what each line is, and the counts of what a reading passes over.
#include "fuzz/table_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using reference::TableLine;

// Each case gives a text, whether TableNumber accepts it and the value it must give. Blanks,
// including CR, VT and FF, may surround a number. An underflow such as 1e-400 is read as 0, but an
// overflow such as 1e400 is refused. Hex, inf, nan, a decimal comma and trailing text are refused
// too.
TEST(TableReference, Numbers) {
  struct Case {
    const char* text;
    bool number;
    double value;
  };
  const Case cases[] = {
      {"1", true, 1.0},          {" -2.5\r", true, -2.5},   {"+.5", true, 0.5},       {"5.", true, 5.0},
      {"1e3", true, 1000.0},     {"1E+3", true, 1000.0},    {"25e-1", true, 2.5},     {"\v7\f", true, 7.0},
      {"0.1", true, 0.1},        {"1e-400", true, 0.0},     {"-0", true, -0.0},       {"", false, 0},
      {" ", false, 0},           {"-", false, 0},           {".", false, 0},          {".e1", false, 0},
      {"1e", false, 0},          {"1e+", false, 0},         {"1.2.3", false, 0},      {"- 1", false, 0},
      {"1 2", false, 0},         {"0x10", false, 0},        {"inf", false, 0},        {"nan", false, 0},
      {"1e400", false, 0},       {"-1e400", false, 0},      {"6 deg/s", false, 0},    {"1,5", false, 0},
  };
  for (const Case& c : cases) {
    // The seed differs from every expected value, so an accepted text cannot pass without the call
    // writing its value.
    double value = 12345;
    EXPECT_EQ(reference::TableNumber(c.text, &value), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(value, c.value) << c.text;
      // -0 equals 0 under ==, so only the sign bit shows that "-0" kept its sign.
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }
  }
  // Correctly rounded: the double nearest 2^53 + 1 + a tiny bit is 2^53 + 2.
  double value = 0;
  // 2^53 + 1 lies exactly halfway between 2^53 and 2^53 + 2, where ties round to the even 2^53;
  // only the far trailing 1 tips the result up, so every digit must count.
  ASSERT_TRUE(reference::TableNumber("9007199254740993.0000000000000000000001", &value));
  EXPECT_EQ(value, 9007199254740994.0);
}

// With ' ' the separator is any run of blanks, tabs or CRs, and empty fields at either end are
// dropped; VT is not one of them. Any other separator splits at each occurrence and keeps empty
// fields, so "" gives one empty field.
TEST(TableReference, Fields) {
  struct Case {
    char separator;
    const char* text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {';', "1;2;3", {"1", "2", "3"}},
      {';', "1;;3;", {"1", "", "3", ""}},
      {';', "", {""}},
      {'\t', "\t1\t 2", {"", "1", " 2"}},
      {'|', "1,2|3", {"1,2", "3"}},
      {' ', "  1 \t2\r 3\r", {"1", "2", "3"}},
      {' ', "1\v 2", {"1\v", "2"}},
      {' ', " \t\r", {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> got = reference::TableFields(c.separator, c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.fields) << c.text;
  }
}

// Columns count from 1, so values in columns 2 to 4 need at least four fields, and "1,2,3" is
// short.
RowColumns ThreeValues(char separator) {
  RowColumns c;
  c.separator = separator;
  c.values[0] = 2, c.values[1] = 3, c.values[2] = 4;
  c.valueCount = 3;
  return c;
}

// A data line starts, after blanks or a CR, with a digit, sign or point; VT or any other start
// makes it no data. The line "1,,3,x" holds both an empty field and a bad one and is counted as
// empty-field. A tag compares with its blanks and a trailing CR dropped. A present tag that
// differs makes the line not selected even when later fields are missing. A missing tag makes it
// short.
TEST(TableReference, WhatEachLineIs) {
  struct Case {
    const char* name;
    RowColumns columns;
    const char* file;
    std::vector<TableLine::Kind> kinds;
  };
  RowColumns tagged = ThreeValues(';');
  tagged.tags = {{5, "a"}, {6, "0"}};
  RowColumns timed = ThreeValues(' ');
  timed.time = 1;
  timed.seqno = 5;
  // The sequence number must be whole and within int64. 9223372036854775807 is refused while
  // -9223372036854775808 and 1e3 are accepted.
  const Case cases[] = {
      {"headers and blanks", ThreeValues(','), "t,x,y,z\n\n  \t\n#1,2,3,4\n 1,2,3,4\n",
       {TableLine::kNotData, TableLine::kNotData, TableLine::kNotData, TableLine::kNotData, TableLine::kRow}},
      {"data starts", ThreeValues(','), "+1,2,3,4\n-1,2,3,4\n.1,2,3,4\n\r1,2,3,4\nx1,2,3,4\n\v1,2,3,4",
       {TableLine::kRow, TableLine::kRow, TableLine::kRow, TableLine::kRow, TableLine::kNotData, TableLine::kNotData}},
      {"defects", ThreeValues(','), "1,2,3\n1,2,,4\n1,2, ,4\n1,2,3,x\n1,2,3,1e999\n1,,3,x\n",
       {TableLine::kShort, TableLine::kEmptyField, TableLine::kEmptyField, TableLine::kNotANumber,
        TableLine::kNotANumber, TableLine::kEmptyField}},
      {"tags", tagged, "1;1;2;3;a;0\n1;1;2;3;b;0\n1;1;2;3; a ;0\r\n1;1;2;3;a\n1;1;2;3;b\n1;1;2\n1;1;2;3;a;1;x\n",
       {TableLine::kRow, TableLine::kNotSelected, TableLine::kRow, TableLine::kShort, TableLine::kNotSelected,
        TableLine::kShort, TableLine::kNotSelected}},
      {"time and sequence number", timed,
       "0.5 1 2 3 7\n0.5 1 2 3 7.5\n0.5 1 2 3 9223372036854775807\n0.5 1 2 3 -9223372036854775808\n0.5 1 2 3 1e3\n",
       {TableLine::kRow, TableLine::kNotANumber, TableLine::kNotANumber, TableLine::kRow, TableLine::kRow}},
  };
  for (const Case& c : cases) {
    const std::vector<TableLine> lines = reference::ReadTableLines(c.columns, c.file);
    std::vector<TableLine::Kind> kinds;
    for (const TableLine& line : lines) kinds.push_back(line.kind);
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
}

TEST(TableReference, RowsAndLineNumbers) {
  RowColumns c = ThreeValues(';');
  c.time = 1;
  c.seqno = 5;
  const std::string file = "\xEF\xBB\xBF" "0.25;1;-2;3e1;17\r\n#\n1e-3;.5;5.;+0;-4";
  const std::vector<TableLine> lines = reference::ReadTableLines(c, file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].kind, TableLine::kRow);
  EXPECT_EQ(lines[0].number, 1);
  EXPECT_TRUE(lines[0].lineFeed);
  EXPECT_EQ(lines[0].end, 3 + 18u);
  EXPECT_EQ(lines[0].time, 0.25);
  EXPECT_EQ(lines[0].seqno, 17);
  EXPECT_EQ(std::vector<double>(lines[0].values, lines[0].values + 3), (std::vector<double>{1, -2, 30}));
  EXPECT_EQ(lines[2].kind, TableLine::kRow);
  EXPECT_EQ(lines[2].number, 3);
  EXPECT_FALSE(lines[2].lineFeed);
  EXPECT_EQ(lines[2].end, file.size());
  EXPECT_EQ(lines[2].time, 1e-3);
  EXPECT_EQ(lines[2].seqno, -4);
  EXPECT_EQ(std::vector<double>(lines[2].values, lines[2].values + 3), (std::vector<double>{0.5, 5, 0}));
  // A mark anywhere but at the very start is text of its own.
  EXPECT_EQ(reference::ReadTableLines(c, "\n\xEF\xBB\xBF" "0.25;1;-2;3e1;17")[1].kind, TableLine::kNotData);
}

// The limit counts a line's CR; the line that is exactly the limit long is still read.
TEST(TableReference, LinesLongerThanOneMebibyte) {
  const RowColumns c = ThreeValues(',');
  const std::string exact = std::string(reference::kLongestTableLine - 7, '0') + "1,2,3,4";
  ASSERT_EQ(exact.size(), reference::kLongestTableLine);
  const std::string file = "0" + exact + "\n#" + exact + "\n" + exact + "\r\n" + exact;
  const std::vector<TableLine> lines = reference::ReadTableLines(c, file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].kind, TableLine::kTooLong);  // a byte more than the limit
  EXPECT_EQ(lines[1].kind, TableLine::kTooLong);  // whatever it holds
  EXPECT_EQ(lines[2].kind, TableLine::kTooLong);  // its CR counted
  EXPECT_EQ(lines[3].kind, TableLine::kRow);      // the limit itself
  EXPECT_EQ(lines[3].values[0], 2.0);
}

TEST(TableReference, Counts) {
  RowColumns c = ThreeValues(';');
  c.tags = {{5, "a"}};
  const std::string file = "h\n1;2;3;4;a\n1;2;3;4;b\n1;2\n1;2;;4;a\n1;x;3;4;a\n1;2;3\n1;;x;4;a\n";
  RowDefects d;
  for (const TableLine& line : reference::ReadTableLines(c, file)) reference::Tally(line, &d);
  EXPECT_EQ(d.dataLines, 7);
  EXPECT_EQ(d.rows, 1);
  EXPECT_EQ(d.shortLines, 2);
  EXPECT_EQ(d.firstShort, 4);
  EXPECT_EQ(d.fieldsOfFirstShort, 2);
  EXPECT_EQ(d.emptyFields, 2);
  EXPECT_EQ(d.firstEmpty, 5);
  EXPECT_EQ(d.notNumbers, 1);
  EXPECT_EQ(d.firstNotNumber, 6);
  EXPECT_EQ(d.tooLong, 0);
}

}  // namespace
