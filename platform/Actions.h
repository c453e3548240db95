// Actions a host program may attach to menus and tool buttons: the platform's standard edit
// actions, which the control with the focus carries out and enables.
#pragma once

namespace vel {

class TBasicAction {
 public:
  virtual ~TBasicAction() = default;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }

 private:
  bool enabled_ = true;
};

// The standard edit actions; a TEditAction of no listed kind is an edit action all the same.
class TEditAction : public TBasicAction {};
class TEditCut : public TEditAction {};
class TEditCopy : public TEditAction {};
class TEditPaste : public TEditAction {};
class TEditDelete : public TEditAction {};
class TEditUndo : public TEditAction {};
class TEditSelectAll : public TEditAction {};

}  // namespace vel
