// Small value types shared by the forms, controls, dialogs and renderers.
#pragma once

#include <cstdint>
#include <functional>

namespace zezivo {

class TComponent;

// Results of a modal form or a message box. The values are those of the original platform
// (IDOK = 1 … IDNO = 7), so stored or compared results keep their meaning.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// Modifier keys and mouse buttons held during a mouse or key event.
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Virtual key codes of the keys the windows react to (the platform's own numbers).
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_F1 = 0x70;  // VK_F1 + n is F(n + 1), up to F12
inline constexpr uint16_t VK_F12 = 0x7B;

// Mouse pointer shapes.
enum TCursor {
  crDefault,
  crArrow,
  crCross,
  crIBeam,
  crHourGlass,
  crHandPoint,
  crSizeAll,
  crSizeWE,
  crSizeNS,
  crNo
};

// What kind of component an object is; a renderer maps each kind once.
enum class TKind {
  Component,
  // components that are not controls
  MenuItem,
  MainMenu,
  PopupMenu,
  Timer,
  ImageList,
  OpenDialog,
  SaveDialog,
  ColorDialog,
  PictureEditor,
  // controls
  Form,
  Label,
  Button,
  SpeedButton,
  CheckBox,
  RadioButton,
  Edit,
  FilenameEdit,
  DirectoryEdit,
  ComboBox,
  ListBox,
  SpinEdit,
  NumberEdit,
  LengthEdit,
  ScrollBar,
  TrackBar,
  ProgressBar,
  Gauge,
  StatusBar,
  Memo,
  Shape,
  Image,
  AnimatedImage,
  PaintBox,
  PageControl,
  TabSheet,
  Panel,
  InnerWindow,
  ScrollBox,
  GroupBox,
  Bevel
};

// Which aspect of a component changed; renderers bring their widget up to date.
enum class TChange {
  Attached,  // the control got its parent (or a component its owner): it is fully constructed
  Geometry,  // Left, Top, Width, Height
  Visible,
  Enabled,
  Text,  // caption or text
  Hint,
  Font,
  Color,
  State,    // checked, down, position, item index, value, progress, active page …
  Items,    // item lists, status-bar panels, memo lines, menu entries, image lists
  Picture,  // the bitmap of an image, a glyph, the frames of an animation
  Paint,    // a paint box or image needs to be shown again
  Style,    // any other property (alignment, shape, ranges, read-only, short-cut …)
  Cursor,
  ZOrder  // brought to the front of its siblings (a form: of the windows)
};

using TNotifyEvent = std::function<void(TComponent* Sender)>;
using TMouseEvent =
    std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TComponent* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TComponent* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char& Key)>;

// A handler that calls a member function of a window: OnClick = Handler(this, &Tf::Button1Click).
template <class C, class R, class... Args>
std::function<R(Args...)> Handler(C* object, R (C::*method)(Args...)) {
  return [object, method](Args... args) -> R { return (object->*method)(args...); };
}

}  // namespace zezivo
