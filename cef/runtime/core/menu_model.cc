// CefMenuModel: an in-memory menu.

#include <vector>

#include "include/cef_menu_model.h"

namespace {

// An ordered vector of items, each reachable by position or by command id. Every by-id method
// looks the id up with IndexOf and forwards to its *At twin, so both forms share one bounds check.
// A failed lookup shows up as false, an empty label, MENUITEMTYPE_NONE, null or -1, never as an
// exception.
class MenuModelImpl : public CefMenuModel {
 public:
  // |delegate| is only stored here and handed to each submenu this model creates, so a whole menu
  // tree shares one delegate.
  MenuModelImpl(CefRefPtr<CefMenuModelDelegate> delegate, bool is_sub_menu)
      : delegate_(delegate), is_sub_menu_(is_sub_menu) {}
  MenuModelImpl(const MenuModelImpl&) = delete;
  MenuModelImpl& operator=(const MenuModelImpl&) = delete;

  bool IsSubMenu() override { return is_sub_menu_; }
  // Always succeeds; dropping the items also drops their references to submenus.
  bool Clear() override {
    items_.clear();
    return true;
  }
  size_t GetCount() override { return items_.size(); }

  // The Add* methods append by inserting at items_.size(), which Insert accepts as the end
  // position.
  bool AddSeparator() override { return InsertSeparatorAt(items_.size()); }
  bool AddItem(int command_id, const CefString& label) override {
    return InsertItemAt(items_.size(), command_id, label);
  }
  bool AddCheckItem(int command_id, const CefString& label) override {
    return InsertCheckItemAt(items_.size(), command_id, label);
  }
  bool AddRadioItem(int command_id,
                    const CefString& label,
                    int group_id) override {
    return InsertRadioItemAt(items_.size(), command_id, label, group_id);
  }
  CefRefPtr<CefMenuModel> AddSubMenu(int command_id,
                                     const CefString& label) override {
    return InsertSubMenuAt(items_.size(), command_id, label);
  }

  bool InsertSeparatorAt(size_t index) override {
    // Separators get command id -1, and IndexOf never matches a separator, so no by-id call
    // reaches one.
    return Insert(index, MakeItem(MENUITEMTYPE_SEPARATOR, -1, CefString()));
  }
  bool InsertItemAt(size_t index,
                    int command_id,
                    const CefString& label) override {
    return Insert(index, MakeItem(MENUITEMTYPE_COMMAND, command_id, label));
  }
  bool InsertCheckItemAt(size_t index,
                         int command_id,
                         const CefString& label) override {
    return Insert(index, MakeItem(MENUITEMTYPE_CHECK, command_id, label));
  }
  bool InsertRadioItemAt(size_t index,
                         int command_id,
                         const CefString& label,
                         int group_id) override {
    // Only radio items get a group id here; other kinds keep -1 from Item, though SetGroupIdAt can
    // still set one on any item.
    Item item = MakeItem(MENUITEMTYPE_RADIO, command_id, label);
    item.group_id = group_id;
    return Insert(index, item);
  }
  CefRefPtr<CefMenuModel> InsertSubMenuAt(size_t index,
                                          int command_id,
                                          const CefString& label) override {
    Item item = MakeItem(MENUITEMTYPE_SUBMENU, command_id, label);
    // The new submenu reuses this model's delegate and reports IsSubMenu() true. The copy stored
    // in items_ holds the same reference as |item|, so the pointer returned below is the stored
    // submenu; if Insert fails, |item| is its last owner and it is released on return.
    item.sub_menu = new MenuModelImpl(delegate_, true);
    if (!Insert(index, item)) {
      return nullptr;
    }
    return item.sub_menu;
  }

  // With no match IndexOf returns items_.size(), which RemoveAt rejects, so an unknown id just
  // yields false. With duplicate ids only the first matching item is removed.
  bool Remove(int command_id) override { return RemoveAt(IndexOf(command_id)); }
  bool RemoveAt(size_t index) override {
    if (index >= items_.size()) {
      return false;
    }
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }

  int GetIndexOf(int command_id) override {
    const size_t index = IndexOf(command_id);
    // Turns the not-found value into -1: with three items and no match, IndexOf gives 3 and this
    // returns -1.
    return index < items_.size() ? static_cast<int>(index) : -1;
  }
  int GetCommandIdAt(size_t index) override {
    // -1 is also the command id of every separator, so it does not by itself mean out of range.
    return index < items_.size() ? items_[index].command_id : -1;
  }
  bool SetCommandIdAt(size_t index, int command_id) override {
    Item* item = At(index);
    // The comma expression assigns and then yields true, so the result is true exactly when
    // |index| is in range.
    return item && (item->command_id = command_id, true);
  }

  CefString GetLabel(int command_id) override {
    return GetLabelAt(IndexOf(command_id));
  }
  CefString GetLabelAt(size_t index) override {
    Item* item = At(index);
    return item ? item->label : CefString();
  }
  bool SetLabel(int command_id, const CefString& label) override {
    return SetLabelAt(IndexOf(command_id), label);
  }
  bool SetLabelAt(size_t index, const CefString& label) override {
    Item* item = At(index);
    return item && (item->label = label, true);
  }

  MenuItemType GetType(int command_id) override {
    return GetTypeAt(IndexOf(command_id));
  }
  MenuItemType GetTypeAt(size_t index) override {
    Item* item = At(index);
    return item ? item->type : MENUITEMTYPE_NONE;
  }

  int GetGroupId(int command_id) override {
    return GetGroupIdAt(IndexOf(command_id));
  }
  int GetGroupIdAt(size_t index) override {
    Item* item = At(index);
    return item ? item->group_id : -1;
  }
  bool SetGroupId(int command_id, int group_id) override {
    return SetGroupIdAt(IndexOf(command_id), group_id);
  }
  bool SetGroupIdAt(size_t index, int group_id) override {
    Item* item = At(index);
    return item && (item->group_id = group_id, true);
  }

  CefRefPtr<CefMenuModel> GetSubMenu(int command_id) override {
    return GetSubMenuAt(IndexOf(command_id));
  }
  CefRefPtr<CefMenuModel> GetSubMenuAt(size_t index) override {
    Item* item = At(index);
    return item ? item->sub_menu : nullptr;
  }

  bool IsVisible(int command_id) override {
    return IsVisibleAt(IndexOf(command_id));
  }
  bool IsVisibleAt(size_t index) override {
    Item* item = At(index);
    return item && item->visible;
  }
  bool SetVisible(int command_id, bool visible) override {
    return SetVisibleAt(IndexOf(command_id), visible);
  }
  bool SetVisibleAt(size_t index, bool visible) override {
    Item* item = At(index);
    return item && (item->visible = visible, true);
  }

  bool IsEnabled(int command_id) override {
    return IsEnabledAt(IndexOf(command_id));
  }
  bool IsEnabledAt(size_t index) override {
    Item* item = At(index);
    return item && item->enabled;
  }
  bool SetEnabled(int command_id, bool enabled) override {
    return SetEnabledAt(IndexOf(command_id), enabled);
  }
  bool SetEnabledAt(size_t index, bool enabled) override {
    Item* item = At(index);
    return item && (item->enabled = enabled, true);
  }

  bool IsChecked(int command_id) override {
    return IsCheckedAt(IndexOf(command_id));
  }
  bool IsCheckedAt(size_t index) override {
    Item* item = At(index);
    return item && item->checked;
  }
  bool SetChecked(int command_id, bool checked) override {
    return SetCheckedAt(IndexOf(command_id), checked);
  }
  bool SetCheckedAt(size_t index, bool checked) override {
    Item* item = At(index);
    return item && (item->checked = checked, true);
  }

 private:
  // One menu entry; it starts visible, enabled and unchecked, with -1 as command and group id.
  struct Item {
    MenuItemType type = MENUITEMTYPE_NONE;
    int command_id = -1;
    CefString label;
    int group_id = -1;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    CefRefPtr<CefMenuModel> sub_menu;
  };

  // Private, so instances go away only through the reference counting that IMPLEMENT_REFCOUNTING
  // adds.
  ~MenuModelImpl() override = default;

  static Item MakeItem(MenuItemType type,
                       int command_id,
                       const CefString& label) {
    Item item;
    item.type = type;
    item.command_id = command_id;
    item.label = label;
    return item;
  }

  // index == items_.size() appends; anything larger fails and leaves the menu unchanged.
  bool Insert(size_t index, const Item& item) {
    if (index > items_.size()) {
      return false;
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
    return true;
  }
  // Linear scan for the first non-separator with |command_id|. It returns items_.size() as the
  // not-found value, which At, RemoveAt and GetIndexOf all treat as out of range.
  size_t IndexOf(int command_id) const {
    for (size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].command_id == command_id &&
          items_[i].type != MENUITEMTYPE_SEPARATOR) {
        return i;
      }
    }
    return items_.size();
  }
  Item* At(size_t index) {
    return index < items_.size() ? &items_[index] : nullptr;
  }

  const CefRefPtr<CefMenuModelDelegate> delegate_;
  const bool is_sub_menu_;
  std::vector<Item> items_;

  IMPLEMENT_REFCOUNTING(MenuModelImpl);
};

}  // namespace

CefRefPtr<CefMenuModel> CefMenuModel::CreateMenuModel(
    CefRefPtr<CefMenuModelDelegate> delegate) {
  // Models made here are top-level: IsSubMenu() is false for them and true only for those that
  // InsertSubMenuAt creates.
  return new MenuModelImpl(delegate, false);
}
