// The dialog template compiled into the program's resources, read back from its binary form, is
// the table the Qt window lays itself out from: the build writes the resource script from that
// table, and a slip in the writer (a control's kind, style, alignment or rectangle) shows here.

#include <gtest/gtest.h>

#include "app/win32/WindowsApi.h"
// The common controls' declarations need windows.h first.
#include <commctrl.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "resources/DialogTemplate.h"

namespace orsa::resources {
namespace {

// A class or title field: a name, or a number (the window system's class atoms, a resource id).
struct NameOrNumber {
  std::wstring name;
  std::optional<uint16_t> number;
};

// Reads the fields of a DLGTEMPLATEEX in order; a read past the end sets `failed` and yields zeros.
class TemplateReader {
 public:
  TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <typename T>
  T Read() {
    T value{};
    if (offset_ + sizeof value > size_) {
      failed = true;
      return value;
    }
    std::memcpy(&value, data_ + offset_, sizeof value);
    offset_ += sizeof value;
    return value;
  }
  std::wstring String() {
    std::wstring text;
    for (wchar_t c = Read<wchar_t>(); c != 0 && !failed; c = Read<wchar_t>()) text += c;
    return text;
  }
  NameOrNumber Field() {
    const auto first = Read<uint16_t>();
    if (first == 0) return {};
    if (first == 0xFFFF) return {{}, Read<uint16_t>()};
    offset_ -= sizeof first;
    return {String(), std::nullopt};
  }
  DialogRect Rect() {
    const int x = Read<int16_t>();
    const int y = Read<int16_t>();
    const int width = Read<int16_t>();
    const int height = Read<int16_t>();
    return {x, y, width, height};
  }
  void Skip(size_t count) { offset_ += count; }
  void AlignToDword() { offset_ = (offset_ + 3) & ~size_t{3}; }

  bool failed = false;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

struct DialogItem {
  DWORD style = 0;
  DialogRect rect;
  int32_t id = 0;
  NameOrNumber windowClass;
  NameOrNumber title;
};

// A class given by its atom, or by its name in any letter case.
bool IsClass(const NameOrNumber& field, std::optional<uint16_t> atom, const wchar_t* name) {
  if (field.number) return field.number == atom;
  return ::CompareStringOrdinal(field.name.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL;
}

bool IsButton(const NameOrNumber& field) {
  return IsClass(field, 0x0080, WC_BUTTONW);
}
bool IsStatic(const NameOrNumber& field) {
  return IsClass(field, 0x0082, WC_STATICW);
}

// RT_DIALOG, which windows.h spells for the W functions only with UNICODE defined.
constexpr WORD kDialogResourceType = 5;
// The Japanese character set of the template's font.
constexpr uint8_t kShiftJisCharset = 0x80;

void ExpectRect(const DialogRect& actual, const DialogRect& expected, int32_t id) {
  EXPECT_EQ(actual.x, expected.x) << "control " << id;
  EXPECT_EQ(actual.y, expected.y) << "control " << id;
  EXPECT_EQ(actual.width, expected.width) << "control " << id;
  EXPECT_EQ(actual.height, expected.height) << "control " << id;
}

void ExpectControl(const DialogItem& item, const ControlTemplate& control) {
  SCOPED_TRACE(::testing::Message() << "control " << control.id);
  EXPECT_EQ(item.id, control.id);
  ExpectRect(item.rect, control.rect, control.id);
  EXPECT_TRUE(item.style & WS_CHILD);
  EXPECT_TRUE(item.style & WS_VISIBLE);
  if (control.kind != ControlKind::kBitmap) {
    EXPECT_EQ(item.title.name, control.text);
  }
  switch (control.kind) {
    case ControlKind::kPushButton:
      EXPECT_TRUE(IsButton(item.windowClass));
      EXPECT_EQ(item.style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
      break;
    case ControlKind::kStatic: {
      EXPECT_TRUE(IsStatic(item.windowClass));
      const DWORD alignment = control.align == TextAlign::kCentre  ? SS_CENTER
                              : control.align == TextAlign::kRight ? SS_RIGHT
                                                                   : SS_LEFT;
      EXPECT_EQ(item.style & SS_TYPEMASK, alignment);
      EXPECT_EQ(item.style & SS_ELLIPSISMASK,
                control.wordEllipsis ? static_cast<DWORD>(SS_WORDELLIPSIS) : 0u);
      break;
    }
    case ControlKind::kProgressBar:
      EXPECT_TRUE(IsClass(item.windowClass, std::nullopt, PROGRESS_CLASSW));
      EXPECT_TRUE(item.style & WS_BORDER);
      EXPECT_TRUE(item.style & PBS_SMOOTH);
      break;
    case ControlKind::kGroupBox:
      EXPECT_TRUE(IsButton(item.windowClass));
      EXPECT_EQ(item.style & BS_TYPEMASK, static_cast<DWORD>(BS_GROUPBOX));
      break;
    case ControlKind::kBitmap:
      EXPECT_TRUE(IsStatic(item.windowClass));
      EXPECT_EQ(item.style & SS_TYPEMASK, static_cast<DWORD>(SS_BITMAP));
      EXPECT_TRUE(item.style & SS_REALSIZEIMAGE);
      EXPECT_EQ(item.title.number, kIndicatorBitmapId);
      break;
  }
}

TEST(DialogResource, IsTheDialogTemplateTable) {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(kDialogTemplateId),
                               MAKEINTRESOURCEW(kDialogResourceType));
  ASSERT_NE(info, nullptr);
  const auto* data = static_cast<const uint8_t*>(::LockResource(::LoadResource(module, info)));
  ASSERT_NE(data, nullptr);
  TemplateReader reader(data, ::SizeofResource(module, info));

  EXPECT_EQ(reader.Read<uint16_t>(), 1u);       // dlgVer
  EXPECT_EQ(reader.Read<uint16_t>(), 0xFFFFu);  // signature: the extended template
  reader.Read<DWORD>();                         // helpID
  reader.Read<DWORD>();                         // exStyle
  const auto style = reader.Read<DWORD>();
  EXPECT_EQ(style & DS_SETFONT, static_cast<DWORD>(DS_SETFONT));
  const auto count = reader.Read<uint16_t>();
  ExpectRect(reader.Rect(), kDialogSize, kDialogTemplateId);
  reader.Field();  // menu
  reader.Field();  // window class
  EXPECT_EQ(reader.String(), kDialogCaption);
  EXPECT_EQ(reader.Read<uint16_t>(), kDialogFontPoints);
  reader.Read<uint16_t>();  // weight
  reader.Read<uint8_t>();   // italic
  EXPECT_EQ(reader.Read<uint8_t>(), kShiftJisCharset);
  EXPECT_EQ(reader.String(), kDialogFontFace);

  ASSERT_EQ(count, kControls.size());
  for (const ControlTemplate& control : kControls) {
    reader.AlignToDword();
    DialogItem item;
    reader.Read<DWORD>();  // helpID
    reader.Read<DWORD>();  // exStyle
    item.style = reader.Read<DWORD>();
    item.rect = reader.Rect();
    item.id = reader.Read<int32_t>();
    item.windowClass = reader.Field();
    item.title = reader.Field();
    reader.Skip(reader.Read<uint16_t>());  // creation data
    ASSERT_FALSE(reader.failed) << "the template ends before control " << control.id;
    ExpectControl(item, control);
  }
}

}  // namespace
}  // namespace orsa::resources
