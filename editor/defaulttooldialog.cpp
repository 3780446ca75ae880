#include "editor/defaulttooldialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "editor/mainenginecalls.h"

namespace {

struct ToolItem {
  const char* caption;
  int code;
};
// The radio items in order, each with the text tool it stands for.
constexpr ToolItem kToolItems[DefaultToolDialog::kItemCount] = {
    {"Quick &Lowercase", 1},          {"Quick &Uppercase", 2},        {"Quick &Quote", 11},
    {"Quick &Strip HTML Tags", 3},    {"&Template", 4},               {"&Convert File Format", 5},
    {"HTML Ti&dy (with dialog)", 12}, {"HTML Tidy (&no dialog)", 13},
};

QWidget* parentWindow(QWidget* owner) {
  if (owner) return owner;
  RuntimeState* state = appEngineState();
  return state ? state->nextDialogParent : nullptr;
}

ToolSettings* liveToolSettings() { return editorApplication ? editorApplication->toolSettings : nullptr; }

}  // namespace

int DefaultToolDialog::toolCodeOfItem(int item) {
  return item >= 0 && item < kItemCount ? kToolItems[item].code : -1;
}

int DefaultToolDialog::itemOfToolCode(int code) {
  for (int item = 0; item < kItemCount; ++item)
    if (kToolItems[item].code == code) return item;
  return -1;
}

DefaultToolDialog::DefaultToolDialog(QWidget* owner) : QDialog(parentWindow(owner)) {
  setObjectName(QStringLiteral("DragDropToolForm"));
  setWindowTitle(tr("Drag and Drop Default Tool Select"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);

  ToolSelectRadioGroup = new QGroupBox(tr("Default Tool for Drag and Drop"), this);
  ToolSelectRadioGroup->setObjectName(QStringLiteral("ToolSelectRadioGroup"));
  ToolSelectButtons = new QButtonGroup(this);
  auto* grid = new QGridLayout(ToolSelectRadioGroup);
  for (int item = 0; item < kItemCount; ++item) {
    auto* button = new QRadioButton(tr(kToolItems[item].caption), ToolSelectRadioGroup);
    button->setObjectName(QStringLiteral("ToolSelectItem%1").arg(item));
    ToolSelectButtons->addButton(button, item);
    grid->addWidget(button, item % 4, item / 4);
  }
  layout->addWidget(ToolSelectRadioGroup);

  DragDropToolOptionsGroupBox = new QGroupBox(tr("Other"), this);
  DragDropToolOptionsGroupBox->setObjectName(QStringLiteral("DragDropToolOptionsGroupBox"));
  auto* other = new QVBoxLayout(DragDropToolOptionsGroupBox);
  ShowDragDropToolDialogCheckBox =
      new QCheckBox(tr("S&how this when files are dropped for tool processing"), DragDropToolOptionsGroupBox);
  ShowDragDropToolDialogCheckBox->setObjectName(QStringLiteral("ShowDragDropToolDialogCheckBox"));
  other->addWidget(ShowDragDropToolDialogCheckBox);
  layout->addWidget(DragDropToolOptionsGroupBox);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  const auto button = [this, buttons](const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  OKBtn = button(tr("OK"), "OKBtn");
  CancelBtn = button(tr("Cancel"), "CancelBtn");
  HelpBtn = button(tr("Help"), "HelpBtn");
  OKBtn->setDefault(true);
  layout->addLayout(buttons);

  connect(ShowDragDropToolDialogCheckBox, &QCheckBox::clicked, this, [this] { ShowDragDropToolDialogCheckBoxClick(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    OKBtnClick();
    done(kOk);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(kCancel); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

void DefaultToolDialog::reject() { done(kCancel); }

void DefaultToolDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) onShown();
}

void DefaultToolDialog::onShown() {
  if (const ToolSettings* tools = liveToolSettings()) {
    toolCode = tools->DefaultDragAndDropTool;
    toolFlags = tools->Flags40;
    lastToolFile = tools->LastToolFile;
    lastValidateToolFile = tools->LastValidateToolFile;
  }
  ShowDragDropToolDialogCheckBox->setChecked(toolFlags & 0x1);
  // A code without an item leaves the group as it is.
  if (QAbstractButton* item = ToolSelectButtons->button(itemOfToolCode(toolCode))) item->setChecked(true);
}

void DefaultToolDialog::ShowDragDropToolDialogCheckBoxClick() {
  if (ShowDragDropToolDialogCheckBox->isChecked())
    toolFlags |= 0x1;
  else
    toolFlags &= ~0x1u;
}

void DefaultToolDialog::OKBtnClick() {
  toolCode = toolCodeOfItem(ToolSelectButtons->checkedId());
  ToolSettings* tools = liveToolSettings();
  if (!tools) return;
  tools->DefaultDragAndDropTool = toolCode;
  tools->Flags40 = toolFlags;
  tools->LastToolFile = lastToolFile;
  tools->LastValidateToolFile = lastValidateToolFile;
}

void DefaultToolDialog::HelpBtnClick() {
  engineDisplayHelp(this, main_engine::kHelpTopic, u"draganddrop_defaulttool_dialog.htm");
}
