#include "editor/filetypedialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/filetypes.h"

int FileTypeDialog::rememberedWidth_ = 0;

int FileTypeDialog::rememberedWidth() { return rememberedWidth_; }

FileTypeDialog::FileTypeDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("EditParserForm"));
  setWindowTitle(tr("Edit Parser"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);

  ParserOptionsGroupBox = new QGroupBox(tr("Parser Options"), this);
  ParserOptionsGroupBox->setObjectName(QStringLiteral("ParserOptionsGroupBox"));
  auto* grid = new QGridLayout(ParserOptionsGroupBox);
  FileExtEdit = new QLineEdit(ParserOptionsGroupBox);
  FileExtEdit->setObjectName(QStringLiteral("FileExtEdit"));
  FileExtensionsLabel = new QLabel(tr("&File extensions:"), ParserOptionsGroupBox);
  FileExtensionsLabel->setObjectName(QStringLiteral("FileExtensionsLabel"));
  FileExtensionsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FileExtensionsLabel->setBuddy(FileExtEdit);
  DelimitersEdit = new QLineEdit(ParserOptionsGroupBox);
  DelimitersEdit->setObjectName(QStringLiteral("DelimitersEdit"));
  DelimitersLabel = new QLabel(tr("&Delimiters:"), ParserOptionsGroupBox);
  DelimitersLabel->setObjectName(QStringLiteral("DelimitersLabel"));
  DelimitersLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  DelimitersLabel->setBuddy(DelimitersEdit);
  EnableParserCheckBox = new QCheckBox(tr("&Enable syntax highlighting"), ParserOptionsGroupBox);
  EnableParserCheckBox->setObjectName(QStringLiteral("EnableParserCheckBox"));
  LiveSpellCheckBox = new QCheckBox(tr("&Live-spelling"), ParserOptionsGroupBox);
  LiveSpellCheckBox->setObjectName(QStringLiteral("LiveSpellCheckBox"));
  LiveSpellCheckBox->hide();
  grid->addWidget(FileExtensionsLabel, 0, 0);
  grid->addWidget(FileExtEdit, 0, 1);
  grid->addWidget(DelimitersLabel, 1, 0);
  grid->addWidget(DelimitersEdit, 1, 1);
  grid->addWidget(EnableParserCheckBox, 2, 1);
  grid->setColumnStretch(1, 1);
  row->addWidget(ParserOptionsGroupBox, 1);

  OKBtn = new QPushButton(tr("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(tr("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  CancelBtn->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch(1);
  row->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, &FileTypeDialog::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The height is the layout's own, fixed; the width grows from 400 pixels.
  setMinimumWidth(400);
  setFixedHeight(sizeHint().height());
  resize(rememberedWidth_ > 0 ? rememberedWidth_ : std::max(400, sizeHint().width()), height());
  FileExtEdit->setFocus();
}

void FileTypeDialog::setFileTypeEntry(FileTypeEntry* entry) {
  entry_ = entry;
  if (!entry) return;
  setWindowTitle(QStringLiteral("Edit Options for %1 Documents")
                     .arg(QString::fromStdU16String(entry->description.toU16String())));
  FileExtEdit->setText(QString::fromStdU16String(entry->fileExtensions.toU16String()));
  DelimitersEdit->setText(QString::fromStdU16String(entry->delimiters.toU16String()));
  EnableParserCheckBox->setChecked(entry->parserFlags & FileTypeEntry::kHighlighting);
  LiveSpellCheckBox->setChecked(entry->parserFlags & FileTypeEntry::kLiveSpelling);
}

void FileTypeDialog::OKBtnClick() {
  if (entry_) {
    entry_->fileExtensions.setString(FileExtEdit->text().toStdU16String().c_str());
    entry_->delimiters.setString(DelimitersEdit->text().toStdU16String().c_str());
    uint32_t flags = entry_->parserFlags & ~(FileTypeEntry::kHighlighting | FileTypeEntry::kLiveSpelling);
    if (EnableParserCheckBox->isChecked()) flags |= FileTypeEntry::kHighlighting;
    if (LiveSpellCheckBox->isChecked()) flags |= FileTypeEntry::kLiveSpelling;
    entry_->parserFlags = flags;
  }
  accept();
}

void FileTypeDialog::onResized() {
  if (isVisible()) rememberedWidth_ = width();
}

void FileTypeDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  onResized();
}
