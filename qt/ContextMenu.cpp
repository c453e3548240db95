#include "qt/ContextMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>

#include "app/ContextMenu.h"
#include "platform/Dialogs.h"

namespace vel {

TQtContextMenu::TQtContextMenu(TCustomVelEdit& editor, QWidget* parent)
    : editor_(editor), parent_(parent) {}

std::unique_ptr<QMenu> TQtContextMenu::Build() {
  auto menu = std::make_unique<QMenu>(parent_);
  menu->setAccessibleName(QStringLiteral("Edit"));
  std::map<std::string, QMenu*> submenus;  // owned by the menu
  std::map<QMenu*, QActionGroup*> groups;
  for (const TContextMenuItem& item :
       ContextMenuItems(editor_, Scheme ? Scheme() : csClassic)) {
    QMenu* into = menu.get();
    if (!item.Submenu.empty()) {
      QMenu*& submenu = submenus[item.Submenu];
      if (!submenu) {
        menu->addSeparator();
        submenu = menu->addMenu(QString::fromStdString(item.Submenu));
      }
      into = submenu;
    }
    if (item.SeparatorBefore) into->addSeparator();
    // Text after a tab is the menu's column of keys; the editor's own key table runs them.
    QString text = QString::fromStdString(item.Label);
    if (!item.Keys.empty()) text += QLatin1Char('\t') + QString::fromStdString(item.Keys);
    QAction* action = into->addAction(text);  // owned by the menu
    action->setEnabled(item.Enabled);
    if (item.Checkable) {
      // One choice of a set, drawn as such.
      QActionGroup*& group = groups[into];
      if (!group) group = new QActionGroup(into);  // owned by the (sub)menu
      action->setActionGroup(group);
      action->setCheckable(true);
      action->setChecked(item.Checked);
    }
    const TVelEditorCommand command = item.Command;
    QObject::connect(action, &QAction::triggered, menu.get(), [this, command] {
      RunShowingExceptions([&] { editor_.ProcessCommand(command, '\0', nullptr); });
    });
  }
  return menu;
}

void TQtContextMenu::Popup(int screenX, int screenY) {
  std::unique_ptr<QMenu> menu = Build();
  menu->exec(QPoint(screenX, screenY));
}

}  // namespace vel
