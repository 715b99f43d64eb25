// UI Automation as far as reading another program's selected text goes: the element of a
// window, finding the focused element below it, walking up through its parents, and the text
// pattern's selection ranges; with the BSTR and VARIANT values these calls carry.
//
// On Windows these are the system's own. Elsewhere CoCreateInstance of CLSID_CUIAutomation gives
// an automation object over element trees that tests give windows (setUiaTree): each element may
// have the keyboard focus and may offer the text pattern with a selection of ranges. The tree's
// root is the window's own element; its parent is none. Like the rest of the desktop the trees
// start over on SimulatedDesktop::reset.
//
// GUI thread only.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <oleauto.h>
#include <uiautomation.h>
#else

#include "win32/shell.h"

#include <optional>
#include <string>
#include <vector>

using BSTR = WCHAR *;
using VARIANT_BOOL = SHORT;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr VARTYPE VT_BOOL = 11;

// A text whose length is kept before it; null for a null `text` and no length.
BSTR SysAllocStringLen(const WCHAR *text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    VARIANT_BOOL boolVal;
    LONG lVal;
  };
};

inline void VariantInit(VARIANT *value) { *value = VARIANT{}; }

using PROPERTYID = int;
using PATTERNID = int;
using UIA_HWND = void *;

inline constexpr PROPERTYID UIA_HasKeyboardFocusPropertyId = 30008;
inline constexpr PATTERNID UIA_TextPatternId = 10014;

enum TreeScope {
  TreeScope_Element = 0x1,
  TreeScope_Children = 0x2,
  TreeScope_Descendants = 0x4,
  TreeScope_Subtree = 0x7,
};

struct IUIAutomationCondition : IUnknown {};

struct IUIAutomationElement : IUnknown {
  // Only a property condition of CreatePropertyCondition; S_OK and null when nothing matches.
  virtual HRESULT FindFirst(TreeScope scope, IUIAutomationCondition *condition, IUIAutomationElement **found) = 0;
  // Only UIA_TextPatternId as IID_IUIAutomationTextPattern; S_OK and null without the pattern.
  virtual HRESULT GetCurrentPatternAs(PATTERNID pattern, REFIID iid, void **object) = 0;
};

struct IUIAutomationTreeWalker : IUnknown {
  // S_OK and null for the root of a window's tree.
  virtual HRESULT GetParentElement(IUIAutomationElement *element, IUIAutomationElement **parent) = 0;
};

struct IUIAutomationTextRange : IUnknown {
  // The range's text, at most `maxLength` units (-1: all).
  virtual HRESULT GetText(int maxLength, BSTR *text) = 0;
};

struct IUIAutomationTextRangeArray : IUnknown {
  virtual HRESULT get_Length(int *length) = 0;
  virtual HRESULT GetElement(int index, IUIAutomationTextRange **element) = 0;
};

struct IUIAutomationTextPattern : IUnknown {
  virtual HRESULT GetSelection(IUIAutomationTextRangeArray **ranges) = 0;
};

struct IUIAutomation : IUnknown {
  // E_FAIL for a window without a tree.
  virtual HRESULT ElementFromHandle(UIA_HWND window, IUIAutomationElement **element) = 0;
  // Only UIA_HasKeyboardFocusPropertyId with a VT_BOOL value.
  virtual HRESULT CreatePropertyCondition(PROPERTYID property, VARIANT value, IUIAutomationCondition **condition) = 0;
  virtual HRESULT get_RawViewWalker(IUIAutomationTreeWalker **walker) = 0;
};

extern const CLSID CLSID_CUIAutomation;
extern const IID IID_IUIAutomation;
extern const IID IID_IUIAutomationTextPattern;

namespace win32sim {

struct UiaElement {
  bool hasKeyboardFocus = false;
  // The text pattern's selection, one text per range; none: the element has no text pattern.
  std::optional<std::vector<std::string>> selection{};
  std::vector<UiaElement> children{};
};

// The element tree of a window; none takes it away.
void setUiaTree(HWND window, std::optional<UiaElement> root);
// Whether CoCreateInstance makes the automation object, and whether it offers the raw walker
// (both on at a reset).
void setUiaAvailable(bool available);
void setUiaWalkerAvailable(bool available);
// GetSelection calls since the last reset.
unsigned uiaSelectionReads();

} // namespace win32sim

#endif
