// The editor's context menu: the platform's own menu, built from the items the form works
// out each time it opens, running the editor's commands.
#pragma once

#include <QPoint>
#include <functional>
#include <map>
#include <memory>

#include "highlight/ColourSchemes.h"
#include "view/VelEdit.h"

class QMenu;
class QWidget;

namespace vel {

class TQtContextMenu final : public TPopupMenu {
 public:
  // `parent` owns the menu while it is open.
  TQtContextMenu(TCustomVelEdit& editor, QWidget* parent);

  // Opens the menu at a screen point and runs the command chosen.
  void Popup(int screenX, int screenY) override;
  // The menu as it would open now (tests look at it without opening it).
  std::unique_ptr<QMenu> Build();
  // The window's colour scheme, checked in the View submenu.
  std::function<TColourScheme()> Scheme;

 private:
  TCustomVelEdit& editor_;
  QWidget* parent_;
};

}  // namespace vel
