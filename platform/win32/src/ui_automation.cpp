// The automation object of ui_automation.h over the trees tests give windows.
#include "win32/ui_automation.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/shell_objects.h"
#include "win32/simulated_desktop.h"

#include <cstring>
#include <map>
#include <memory>

// Answers UI Automation calls from trees of plain nodes set per window handle. setUiaTree copies a
// described tree into nodes, ElementFromHandle wraps its root, and from there FindFirst and the
// walker hand out further elements, whose text pattern leads to ranges and then strings. The
// trees, switches and read count sit behind uiaState(), which starts over when the desktop's
// generation changes. Objects go out with a reference the caller must release, and strings are
// freed with SysFreeString.
const CLSID CLSID_CUIAutomation = {0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
const IID IID_IUIAutomation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
const IID IID_IUIAutomationTextPattern = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};

namespace {

const IID IID_IUIAutomationElement = {0xd22108aa, 0x8ac5, 0x49a5, {0x83, 0x7b, 0x37, 0xbb, 0xb3, 0xd7, 0x59, 0x1e}};
const IID IID_IUIAutomationCondition = {
    0x352ffba8, 0x0973, 0x437c, {0xa6, 0x1f, 0xf6, 0x4c, 0xaf, 0xd8, 0x1d, 0xf9}};
const IID IID_IUIAutomationTreeWalker = {
    0x4042c624, 0x389c, 0x4afa, {0xa6, 0x30, 0x9d, 0xf8, 0x54, 0xa5, 0x41, 0xfc}};
const IID IID_IUIAutomationTextRange = {
    0xa543cc6a, 0xf4ae, 0x494b, {0x82, 0x39, 0xc8, 0x14, 0x48, 0x11, 0x87, 0xa8}};
const IID IID_IUIAutomationTextRangeArray = {
    0xce4ae76a, 0xe717, 0x4c98, {0x81, 0xea, 0x47, 0x37, 0x1d, 0x02, 0x8e, 0xb6}};

// Children are owned while the parent is a plain pointer, so there is no ownership cycle and the
// whole tree lives as long as its root is held.
struct UiaNode {
  bool hasKeyboardFocus = false;
  // No value means the element has no text pattern; an empty list means it has one whose selection
  // holds no ranges.
  std::optional<std::vector<std::u16string>> selection;
  std::vector<std::shared_ptr<UiaNode>> children;
  UiaNode *parent = nullptr;
};

struct UiaState {
  unsigned generation = 0;
  std::map<HWND, std::shared_ptr<UiaNode>> trees;
  bool available = true;
  bool walkerAvailable = true;
  unsigned selectionReads = 0;
};

// Compares generations on each access, so the first call after a desktop reset drops the trees,
// turns both switches back on and zeroes the read count. Elements already handed out still hold
// their own tree.
UiaState &uiaState() {
  static UiaState instance;
  const unsigned generation = win32sim::SimulatedDesktop::instance().generation();
  if (instance.generation != generation) {
    instance = UiaState{};
    instance.generation = generation;
  }
  return instance;
}

// Copies the description depth first and turns its texts into UTF-16. The address given to the
// children as their parent stays valid, because the node is already on the heap and only its
// shared_ptr moves afterwards.
std::shared_ptr<UiaNode> buildUiaNode(const win32sim::UiaElement &element, UiaNode *parent) {
  auto node = std::make_shared<UiaNode>();
  node->hasKeyboardFocus = element.hasKeyboardFocus;
  node->parent = parent;
  if (element.selection) {
    node->selection.emplace();
    for (const std::string &text : *element.selection)
      node->selection->push_back(win32sim::utf16(text));
  }
  for (const win32sim::UiaElement &child : element.children)
    node->children.push_back(buildUiaNode(child, node.get()));
  return node;
}

// QueryInterface takes the caller's reference and Release then drops the creator's. If the
// interface is refused, that Release lets the new object go, so nothing leaks on failure.
template <class Interface> HRESULT handOutUia(Interface *made, REFIID iid, void **object) {
  const HRESULT result = made->QueryInterface(iid, object);
  made->Release();
  return result;
}

class UiaRange final : public win32sim::Counted<IUIAutomationTextRange> {
public:
  explicit UiaRange(std::u16string text) : Counted(IID_IUIAutomationTextRange), m_text(std::move(text)) {}
  HRESULT GetText(int maxLength, BSTR *text) override {
    if (!text)
      return E_POINTER;
    // A negative maxLength asks for the whole text, and a larger one than the text is cut to its
    // size: "hello" gives "hel" for 3 and "hello" for 9 or -1.
    const std::size_t length = maxLength < 0 ? m_text.size() : std::min(m_text.size(), std::size_t(maxLength));
    *text = SysAllocStringLen(m_text.data(), UINT(length));
    return S_OK;
  }

private:
  std::u16string m_text;
};

class UiaRangeArray final : public win32sim::Counted<IUIAutomationTextRangeArray> {
public:
  explicit UiaRangeArray(std::vector<std::u16string> texts)
      : Counted(IID_IUIAutomationTextRangeArray), m_texts(std::move(texts)) {}
  HRESULT get_Length(int *length) override {
    if (!length)
      return E_POINTER;
    *length = int(m_texts.size());
    return S_OK;
  }
  HRESULT GetElement(int index, IUIAutomationTextRange **element) override {
    if (!element)
      return E_POINTER;
    *element = nullptr;
    // The sign is tested first, since a negative index turned into size_t would become a huge
    // number.
    if (index < 0 || std::size_t(index) >= m_texts.size())
      return E_INVALIDARG;
    *element = new UiaRange(m_texts[std::size_t(index)]);
    return S_OK;
  }

private:
  std::vector<std::u16string> m_texts;
};

class UiaTextPattern final : public win32sim::Counted<IUIAutomationTextPattern> {
public:
  explicit UiaTextPattern(std::vector<std::u16string> texts)
      : Counted(IID_IUIAutomationTextPattern), m_texts(std::move(texts)) {}
  HRESULT GetSelection(IUIAutomationTextRangeArray **ranges) override {
    if (!ranges)
      return E_POINTER;
    // Counts requests for the selection, including those that yield no ranges; a call with a null
    // argument has already returned.
    ++uiaState().selectionReads;
    *ranges = new UiaRangeArray(m_texts);
    return S_OK;
  }

private:
  std::vector<std::u16string> m_texts;
};

// Carries the focus value to look for, so a condition made with false matches elements without the
// keyboard focus.
class UiaCondition final : public win32sim::Counted<IUIAutomationCondition> {
public:
  explicit UiaCondition(bool focused) : Counted(IID_IUIAutomationCondition), focused(focused) {}
  const bool focused;
};

class UiaElementObject final : public win32sim::Counted<IUIAutomationElement> {
public:
  // `tree` keeps the nodes alive while an element of it exists.
  UiaElementObject(std::shared_ptr<UiaNode> tree, UiaNode *node) : Counted(IID_IUIAutomationElement), tree(std::move(tree)), node(node) {}

  HRESULT FindFirst(TreeScope scope, IUIAutomationCondition *condition, IUIAutomationElement **found) override {
    if (!found || !condition)
      return E_POINTER;
    *found = nullptr;
    // The cast relies on the condition being one that CreatePropertyCondition made here.
    const bool wanted = static_cast<UiaCondition *>(condition)->focused;
    const UiaNode *match = search(node, scope, wanted, true);
    // Finding nothing is still S_OK with a null element, so callers have to test the pointer as
    // well as the result.
    if (match)
      *found = new UiaElementObject(tree, const_cast<UiaNode *>(match));
    return S_OK;
  }

  HRESULT GetCurrentPatternAs(PATTERNID pattern, REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (pattern != UIA_TextPatternId || !(iid == IID_IUIAutomationTextPattern))
      return E_INVALIDARG;
    // An element without a selection has no text pattern, which is reported as S_OK with a null
    // object and not as a failure.
    if (!node->selection)
      return S_OK;
    return handOutUia(new UiaTextPattern(*node->selection), iid, object);
  }

  const std::shared_ptr<UiaNode> tree;
  UiaNode *const node;

private:
  // With TreeScope_Subtree the element itself is tested first, then each child followed by all
  // that lies below it. For A with children B and C, and D under B, the order is A, B, D, C. The
  // recursion passes self as false because the loop has just tested that child.
  static const UiaNode *search(const UiaNode *at, TreeScope scope, bool wanted, bool self) {
    if (self && (scope & TreeScope_Element) && at->hasKeyboardFocus == wanted)
      return at;
    for (const std::shared_ptr<UiaNode> &child : at->children) {
      if ((scope & TreeScope_Children) && child->hasKeyboardFocus == wanted)
        return child.get();
      if (scope & TreeScope_Descendants)
        if (const UiaNode *below = search(child.get(), TreeScope_Subtree, wanted, false))
          return below;
    }
    return nullptr;
  }
};

class UiaWalker final : public win32sim::Counted<IUIAutomationTreeWalker> {
public:
  UiaWalker() : Counted(IID_IUIAutomationTreeWalker) {}
  HRESULT GetParentElement(IUIAutomationElement *element, IUIAutomationElement **parent) override {
    if (!element || !parent)
      return E_POINTER;
    *parent = nullptr;
    const auto *child = static_cast<UiaElementObject *>(element);
    // The new element shares the child's tree, which keeps the plain parent pointer valid. At the
    // root the answer is S_OK with a null parent, and that ends a walk upwards.
    if (child->node->parent)
      *parent = new UiaElementObject(child->tree, child->node->parent);
    return S_OK;
  }
};

class UiaAutomation final : public win32sim::Counted<IUIAutomation> {
public:
  UiaAutomation() : Counted(IID_IUIAutomation) {}

  HRESULT ElementFromHandle(UIA_HWND window, IUIAutomationElement **element) override {
    if (!element)
      return E_POINTER;
    *element = nullptr;
    const auto &trees = uiaState().trees;
    const auto found = trees.find(static_cast<HWND>(window));
    if (found == trees.end())
      return E_FAIL;
    *element = new UiaElementObject(found->second, found->second.get());
    return S_OK;
  }

  HRESULT CreatePropertyCondition(PROPERTYID property, VARIANT value, IUIAutomationCondition **condition) override {
    if (!condition)
      return E_POINTER;
    *condition = nullptr;
    // The type is checked before boolVal is read, since a VARIANT keeps its value in a union and
    // another type would give a meaningless flag.
    if (property != UIA_HasKeyboardFocusPropertyId || value.vt != VT_BOOL)
      return E_INVALIDARG;
    *condition = new UiaCondition(value.boolVal != VARIANT_FALSE);
    return S_OK;
  }

  HRESULT get_RawViewWalker(IUIAutomationTreeWalker **walker) override {
    if (!walker)
      return E_POINTER;
    *walker = uiaState().walkerAvailable ? new UiaWalker() : nullptr;
    return *walker ? S_OK : E_FAIL;
  }
};

} // namespace

// Returns a pointer past the length prefix, not the start of the block. With 2-byte units a length
// of 3 takes 4 + 4 * 2 = 12 bytes: the prefix holds 6, the text starts at byte 4 and the closing
// zero is not counted.
BSTR SysAllocStringLen(const WCHAR *text, UINT length) {
  // The length in bytes before the text, a zero after it.
  auto *block = static_cast<std::uint8_t *>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(WCHAR)));
  if (!block)
    return nullptr;
  const std::uint32_t bytes = length * sizeof(WCHAR);
  std::memcpy(block, &bytes, sizeof bytes);
  auto *units = reinterpret_cast<WCHAR *>(block + sizeof(std::uint32_t));
  // A null text asks for a string of the given length filled with zeros.
  if (text)
    std::memcpy(units, text, bytes);
  else
    std::memset(units, 0, bytes);
  units[length] = 0;
  return units;
}

// Steps back over the prefix to the address malloc returned, so only strings from
// SysAllocStringLen may be passed. Null is ignored.
void SysFreeString(BSTR text) {
  if (text)
    std::free(reinterpret_cast<std::uint8_t *>(text) - sizeof(std::uint32_t));
}

// Reads the stored byte count instead of looking for a zero, so zeros inside the text are counted:
// a prefix of 6 gives 3.
UINT SysStringLen(BSTR text) {
  if (!text)
    return 0;
  std::uint32_t bytes = 0;
  std::memcpy(&bytes, reinterpret_cast<std::uint8_t *>(text) - sizeof(std::uint32_t), sizeof bytes);
  return UINT(bytes / sizeof(WCHAR));
}

namespace win32sim {

// While automation is switched off this answers as for an unregistered class and leaves *object
// untouched.
HRESULT createUiAutomation(REFIID iid, void **object) {
  if (!uiaState().available)
    return REGDB_E_CLASSNOTREG;
  return handOutUia(new UiaAutomation(), iid, object);
}

// Replaces the window's tree, or removes it when there is no root, after which ElementFromHandle
// fails for that window. Elements of the old tree go on seeing the old nodes.
void setUiaTree(HWND window, std::optional<UiaElement> root) {
  if (root)
    uiaState().trees[window] = buildUiaNode(*root, nullptr);
  else
    uiaState().trees.erase(window);
}

void setUiaAvailable(bool available) { uiaState().available = available; }
void setUiaWalkerAvailable(bool available) { uiaState().walkerAvailable = available; }
unsigned uiaSelectionReads() { return uiaState().selectionReads; }

} // namespace win32sim

#endif
