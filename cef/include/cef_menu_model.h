// A menu: items, separators and sub-menus. Indexes start at 0.

#ifndef CEF_INCLUDE_CEF_MENU_MODEL_H_
#define CEF_INCLUDE_CEF_MENU_MODEL_H_

#include "include/cef_base.h"
#include "include/cef_menu_model_delegate.h"

// Most accessors come in pairs: one finds the item by its command id, and its "At" twin takes a
// zero-based position. GetIndexOf and GetCommandIdAt convert between the two forms, so code
// holding either one can reach every method.
class CefMenuModel : public virtual CefBaseRefCounted {
 public:
  typedef cef_menu_item_type_t MenuItemType;

  // The CefMenuModelDelegate passed here is the receiver of the menu's commands through
  // ExecuteCommand, which gets this model and the command id.
  static CefRefPtr<CefMenuModel> CreateMenuModel(
      CefRefPtr<CefMenuModelDelegate> delegate);

  virtual bool IsSubMenu() = 0;
  virtual bool Clear() = 0;
  // Because positions start at 0, the last entry sits at GetCount() - 1.
  virtual size_t GetCount() = 0;

  virtual bool AddSeparator() = 0;
  virtual bool AddItem(int command_id, const CefString& label) = 0;
  virtual bool AddCheckItem(int command_id, const CefString& label) = 0;
  // |group_id| links radio items into one group. GetGroupId and GetGroupIdAt read it back, and
  // SetGroupId and SetGroupIdAt change it later.
  virtual bool AddRadioItem(int command_id,
                            const CefString& label,
                            int group_id) = 0;
  // Returns the new sub-menu as a CefMenuModel of its own. Its items are added through the
  // returned pointer, not through this menu.
  virtual CefRefPtr<CefMenuModel> AddSubMenu(int command_id,
                                             const CefString& label) = 0;

  // The Insert methods take the target position first and otherwise take the same arguments as the
  // matching Add methods.
  virtual bool InsertSeparatorAt(size_t index) = 0;
  virtual bool InsertItemAt(size_t index,
                            int command_id,
                            const CefString& label) = 0;
  virtual bool InsertCheckItemAt(size_t index,
                                 int command_id,
                                 const CefString& label) = 0;
  virtual bool InsertRadioItemAt(size_t index,
                                 int command_id,
                                 const CefString& label,
                                 int group_id) = 0;
  virtual CefRefPtr<CefMenuModel> InsertSubMenuAt(size_t index,
                                                  int command_id,
                                                  const CefString& label) = 0;

  // Remove finds the item by command id and RemoveAt by position; each returns a bool.
  virtual bool Remove(int command_id) = 0;
  virtual bool RemoveAt(size_t index) = 0;

  // -1 when there is no such item.
  virtual int GetIndexOf(int command_id) = 0;
  // Does the reverse of GetIndexOf, turning a position into the command id that the id-based
  // methods take.
  virtual int GetCommandIdAt(size_t index) = 0;
  virtual bool SetCommandIdAt(size_t index, int command_id) = 0;

  virtual CefString GetLabel(int command_id) = 0;
  virtual CefString GetLabelAt(size_t index) = 0;
  virtual bool SetLabel(int command_id, const CefString& label) = 0;
  virtual bool SetLabelAt(size_t index, const CefString& label) = 0;

  // MenuItemType is the cef_menu_item_type_t alias declared at the top of the class.
  virtual MenuItemType GetType(int command_id) = 0;
  virtual MenuItemType GetTypeAt(size_t index) = 0;

  virtual int GetGroupId(int command_id) = 0;
  virtual int GetGroupIdAt(size_t index) = 0;
  virtual bool SetGroupId(int command_id, int group_id) = 0;
  virtual bool SetGroupIdAt(size_t index, int group_id) = 0;

  // Gives back, as a model, the sub-menu that AddSubMenu or InsertSubMenuAt created for that
  // entry.
  virtual CefRefPtr<CefMenuModel> GetSubMenu(int command_id) = 0;
  virtual CefRefPtr<CefMenuModel> GetSubMenuAt(size_t index) = 0;

  // Visibility, enabled state and check state below each have a getter and a setter, offered in
  // both the id form and the position form.
  virtual bool IsVisible(int command_id) = 0;
  virtual bool IsVisibleAt(size_t index) = 0;
  virtual bool SetVisible(int command_id, bool visible) = 0;
  virtual bool SetVisibleAt(size_t index, bool visible) = 0;

  virtual bool IsEnabled(int command_id) = 0;
  virtual bool IsEnabledAt(size_t index) = 0;
  virtual bool SetEnabled(int command_id, bool enabled) = 0;
  virtual bool SetEnabledAt(size_t index, bool enabled) = 0;

  virtual bool IsChecked(int command_id) = 0;
  virtual bool IsCheckedAt(size_t index) = 0;
  virtual bool SetChecked(int command_id, bool checked) = 0;
  virtual bool SetCheckedAt(size_t index, bool checked) = 0;
};

#endif  // CEF_INCLUDE_CEF_MENU_MODEL_H_
