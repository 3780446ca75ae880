// Every member of the six interfaces through which the lower layers reach the main window (the
// application layer's window, Batch Wizard, deferred-command and exit seams, the idle tasks' host
// and the documents' window) is answered by MainWindow itself (the deferred commands by the
// DeferredCommandSide the window owns): none is inherited with a body from
// the interface, so no seam falls back to doing nothing. The compiler refuses a window that leaves
// a pure member out; this test names any member that would still reach the window from a base.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "app/appservices.h"
#include "app/deferredcommands.h"
#include "app/exitsequence.h"
#include "document/document.h"
#include "editor/deferredcommandside.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"

namespace {

// The class that declares the member of the same signature as M, found through MainWindow.
template <class M>
struct SameSignature;
template <class R, class C, class... A>
struct SameSignature<R (C::*)(A...)> {
  template <class D>
  static D* declaredIn(R (D::*)(A...));
};
template <class R, class C, class... A>
struct SameSignature<R (C::*)(A...) const> {
  template <class D>
  static D* declaredIn(R (D::*)(A...) const);
};

struct SeamMember {
  const char* interfaceName;
  const char* member;
  bool answeredByWindow;
};

#define SEAM_MEMBER_OF(Interface, Answerer, name)                                                      \
  SeamMember {                                                                                          \
    #Interface, #name,                                                                                  \
        std::is_same_v<decltype(SameSignature<decltype(&Interface::name)>::declaredIn(&Answerer::name)), \
                       Answerer*>                                                                       \
  }
#define SEAM_MEMBER(Interface, name) SEAM_MEMBER_OF(Interface, MainWindow, name)

const std::vector<SeamMember>& seamMembers() {
  static const std::vector<SeamMember> members = {
    // MainWindowServices
    SEAM_MEMBER(MainWindowServices, mainWindowExists),
    SEAM_MEMBER(MainWindowServices, mainWidget),
    SEAM_MEMBER(MainWindowServices, engineDialogCount),
    SEAM_MEMBER(MainWindowServices, printerSlot),
    SEAM_MEMBER(MainWindowServices, printTaskSlot),
    SEAM_MEMBER(MainWindowServices, setStatusBarText),
    SEAM_MEMBER(MainWindowServices, isMainWindowActive),
    SEAM_MEMBER(MainWindowServices, showMessage),
    // BatchWizardState
    SEAM_MEMBER(BatchWizardState, windowExists),
    SEAM_MEMBER(BatchWizardState, hasJob),
    SEAM_MEMBER(BatchWizardState, isRunning),
    SEAM_MEMBER(BatchWizardState, heldCommands),
    SEAM_MEMBER(BatchWizardState, targetListPresent),
    SEAM_MEMBER(BatchWizardState, targetListUnsaved),
    SEAM_MEMBER(BatchWizardState, windowWidget),
    SEAM_MEMBER(BatchWizardState, createWindow),
    SEAM_MEMBER(BatchWizardState, restoreWindow),
    SEAM_MEMBER(BatchWizardState, setWindowFlagBits),
    SEAM_MEMBER(BatchWizardState, openTargetList),
    SEAM_MEMBER(BatchWizardState, goProcess),
    // DeferredCommandHandler
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, mainWindowExists),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, bringMainWindowToFront),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, searchFindAgain),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, openZarerizuzEngineOptions),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, openConfigurationEditor),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, openEditorOptions),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, showEditorOptions),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, addEditFileAssociations),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, removeShellIntegration),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, checkForUpdatesNow),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, checkFilesChangedOnDisk),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, maximizeWebBrowserPanel),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, fileExit),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, openDocument),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, hasCurrentDocument),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, updateCurrentStatusIcon),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, updateCurrentLinksResults),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, updateLinkCheckCommands),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, batchWizardExists),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, batchWizardRunning),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, showBatchWizard),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, bringBatchWizardToFront),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, openBatchWizardOptions),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, showBatchWizardStatus),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, refreshBatchJobSummary),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, setBatchJobTool),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, openTargetList),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, startBatchProcessing),
    SEAM_MEMBER_OF(DeferredCommandHandler, DeferredCommandSide, tipFlags),
    // IdleTaskHost
    SEAM_MEMBER(IdleTaskHost, toggleBookmarkMenu),
    SEAM_MEMBER(IdleTaskHost, gotoBookmarkMenu),
    SEAM_MEMBER(IdleTaskHost, mainMenuBar),
    SEAM_MEMBER(IdleTaskHost, helpContentsIcon),
    SEAM_MEMBER(IdleTaskHost, setMenuBarItemMinWidth),
    SEAM_MEMBER(IdleTaskHost, screenPixelsPerInch),
    SEAM_MEMBER(IdleTaskHost, toggleBookmark),
    SEAM_MEMBER(IdleTaskHost, goToBookmark),
    SEAM_MEMBER(IdleTaskHost, showDynamicHelp),
    SEAM_MEMBER(IdleTaskHost, askQuestion),
    SEAM_MEMBER(IdleTaskHost, showDragDropWindow),
    SEAM_MEMBER(IdleTaskHost, updateDynamicHelpPane),
    SEAM_MEMBER(IdleTaskHost, createSecondFileBrowser),
    SEAM_MEMBER(IdleTaskHost, UpdateTabControls),
    SEAM_MEMBER(IdleTaskHost, setupDynamicHelpTimer),
    SEAM_MEMBER(IdleTaskHost, focusFirstEditView),
    SEAM_MEMBER(IdleTaskHost, getCurrentTabControl),
    SEAM_MEMBER(IdleTaskHost, firstTabControl),
    SEAM_MEMBER(IdleTaskHost, tabCount),
    SEAM_MEMBER(IdleTaskHost, tabIndex),
    SEAM_MEMBER(IdleTaskHost, setTabIndex),
    SEAM_MEMBER(IdleTaskHost, documentOfTab),
    SEAM_MEMBER(IdleTaskHost, updateDocumentStatusPanels),
    SEAM_MEMBER(IdleTaskHost, updateMainCaption),
    SEAM_MEMBER(IdleTaskHost, setWindowCaption),
    SEAM_MEMBER(IdleTaskHost, AddNewFileTab),
    SEAM_MEMBER(IdleTaskHost, selectTabWithIndex),
    SEAM_MEMBER(IdleTaskHost, adviseManyOpenDocuments),
    SEAM_MEMBER(IdleTaskHost, updateInterface),
    SEAM_MEMBER(IdleTaskHost, startQuitTimer),
    SEAM_MEMBER(IdleTaskHost, updatePreview),
    SEAM_MEMBER(IdleTaskHost, minimizeApplication),
    SEAM_MEMBER(IdleTaskHost, browserPanelDock),
    SEAM_MEMBER(IdleTaskHost, showPreviewSheet),
    SEAM_MEMBER(IdleTaskHost, clampMessagePanelWidth),
    SEAM_MEMBER(IdleTaskHost, correctSplitters),
    SEAM_MEMBER(IdleTaskHost, saveScratchPads),
    SEAM_MEMBER(IdleTaskHost, batchWizardWindowExists),
    SEAM_MEMBER(IdleTaskHost, registerLiveSpelling),
    SEAM_MEMBER(IdleTaskHost, useSystemSmallIcons),
    SEAM_MEMBER(IdleTaskHost, editView1),
    SEAM_MEMBER(IdleTaskHost, editView2),
    SEAM_MEMBER(IdleTaskHost, masterEditDocument),
    SEAM_MEMBER(IdleTaskHost, setFirstPassHints),
    SEAM_MEMBER(IdleTaskHost, endProgressText),
    SEAM_MEMBER(IdleTaskHost, goQuickUpdateCheck),
    SEAM_MEMBER(IdleTaskHost, releaseIdleQuickUpdateCheckClient),
    SEAM_MEMBER(IdleTaskHost, startWelcomeTimer),
    // DocumentWindowServices
    SEAM_MEMBER(DocumentWindowServices, resultView),
    SEAM_MEMBER(DocumentWindowServices, openedListView),
    SEAM_MEMBER(DocumentWindowServices, resultsMessageEdit),
    SEAM_MEMBER(DocumentWindowServices, documentView),
    SEAM_MEMBER(DocumentWindowServices, activeEditView),
    SEAM_MEMBER(DocumentWindowServices, currentDocument),
    SEAM_MEMBER(DocumentWindowServices, queueDocumentForFree),
    SEAM_MEMBER(DocumentWindowServices, updateTabCaption),
    SEAM_MEMBER(DocumentWindowServices, encodingDescription),
    SEAM_MEMBER(DocumentWindowServices, removeEditorMarkers),
    SEAM_MEMBER(DocumentWindowServices, documentChanged),
    SEAM_MEMBER(DocumentWindowServices, documentModifiedChanged),
    SEAM_MEMBER(DocumentWindowServices, mainPageShown),
    SEAM_MEMBER(DocumentWindowServices, resultsPageShown),
    SEAM_MEMBER(DocumentWindowServices, resultsPageTabVisible),
    SEAM_MEMBER(DocumentWindowServices, stepMessage),
    SEAM_MEMBER(DocumentWindowServices, createEditDocument),
    SEAM_MEMBER(DocumentWindowServices, mainWindowWidget),
    SEAM_MEMBER(DocumentWindowServices, batchWizardWindow),
    SEAM_MEMBER(DocumentWindowServices, batchWizardHelpAbout),
    SEAM_MEMBER(DocumentWindowServices, popupMenu),
    SEAM_MEMBER(DocumentWindowServices, scratchPadDocument),
    SEAM_MEMBER(DocumentWindowServices, resultsMessageDocument),
    SEAM_MEMBER(DocumentWindowServices, updateInterface),
    SEAM_MEMBER(DocumentWindowServices, clearTypingRecord),
    SEAM_MEMBER(DocumentWindowServices, attachLineAttributes),
    SEAM_MEMBER(DocumentWindowServices, EditEnter),
    SEAM_MEMBER(DocumentWindowServices, viewStatusChanged),
    SEAM_MEMBER(DocumentWindowServices, viewBeforeCommand),
    SEAM_MEMBER(DocumentWindowServices, viewAfterCommand),
    SEAM_MEMBER(DocumentWindowServices, TabControlChange),
    SEAM_MEMBER(DocumentWindowServices, tabBarMousePressed),
    SEAM_MEMBER(DocumentWindowServices, openFromFileList),
    SEAM_MEMBER(DocumentWindowServices, ShellTreeChange),
    SEAM_MEMBER(DocumentWindowServices, resultsTreeSelectionChanged),
    SEAM_MEMBER(DocumentWindowServices, resultsTreeClicked),
    SEAM_MEMBER(DocumentWindowServices, groupedTreeDoubleClicked),
    SEAM_MEMBER(DocumentWindowServices, ownerWindow),
    SEAM_MEMBER(DocumentWindowServices, showResultCounts),
    SEAM_MEMBER(DocumentWindowServices, setMessagesPanelCaption),
    SEAM_MEMBER(DocumentWindowServices, showEditorPage),
    SEAM_MEMBER(DocumentWindowServices, showUnavailableMessage),
    SEAM_MEMBER(DocumentWindowServices, messagesPanel),
    SEAM_MEMBER(DocumentWindowServices, linkInfoLabel),
    SEAM_MEMBER(DocumentWindowServices, structureView),
    SEAM_MEMBER(DocumentWindowServices, structureSplitter),
    SEAM_MEMBER(DocumentWindowServices, listImage),
    SEAM_MEMBER(DocumentWindowServices, updateLinkCheckCommands),
    SEAM_MEMBER(DocumentWindowServices, activeResultsSheet),
    SEAM_MEMBER(DocumentWindowServices, setActiveResultsSheet),
    SEAM_MEMBER(DocumentWindowServices, setResultsTabCaption),
    SEAM_MEMBER(DocumentWindowServices, setResultsTabImage),
    SEAM_MEMBER(DocumentWindowServices, structurePanelVisible),
    SEAM_MEMBER(DocumentWindowServices, jumpToSelectedMessage),
    SEAM_MEMBER(DocumentWindowServices, invalidateEditViews),
    // ExitSequenceHost
    SEAM_MEMBER(ExitSequenceHost, applicationWindow),
    SEAM_MEMBER(ExitSequenceHost, destroyTipWindow),
    SEAM_MEMBER(ExitSequenceHost, freeUpdateCheckClients),
    SEAM_MEMBER(ExitSequenceHost, freeUpdateCheckTimeoutTimer),
    SEAM_MEMBER(ExitSequenceHost, dynamicHelpTimerExists),
    SEAM_MEMBER(ExitSequenceHost, dynamicHelpTimerEnabled),
    SEAM_MEMBER(ExitSequenceHost, setDynamicHelpTimerEnabled),
    SEAM_MEMBER(ExitSequenceHost, freeDynamicHelpTimer),
    SEAM_MEMBER(ExitSequenceHost, showBatchWizard),
    SEAM_MEMBER(ExitSequenceHost, promptSaveTargetList),
    SEAM_MEMBER(ExitSequenceHost, closeBatchWizard),
    SEAM_MEMBER(ExitSequenceHost, batchWizardWindow),
    SEAM_MEMBER(ExitSequenceHost, wizardPropertiesDialog),
    SEAM_MEMBER(ExitSequenceHost, setBatchWizardEnabled),
    SEAM_MEMBER(ExitSequenceHost, destroyBatchWizard),
    SEAM_MEMBER(ExitSequenceHost, CloseALLFiles),
    SEAM_MEMBER(ExitSequenceHost, saveLastOpenFiles),
    SEAM_MEMBER(ExitSequenceHost, saveSearchHistory),
    SEAM_MEMBER(ExitSequenceHost, freePendingDocuments),
    SEAM_MEMBER(ExitSequenceHost, freeAllMajorChangeCopies),
    SEAM_MEMBER(ExitSequenceHost, saveScratchPads),
    SEAM_MEMBER(ExitSequenceHost, searchDialogValues),
    SEAM_MEMBER(ExitSequenceHost, searchDialogOptionList),
    SEAM_MEMBER(ExitSequenceHost, saveInterfaceSettings),
    SEAM_MEMBER(ExitSequenceHost, saveLinksColumnSettings),
    SEAM_MEMBER(ExitSequenceHost, savePrinterOptions),
    SEAM_MEMBER(ExitSequenceHost, saveWindowPlacement),
    SEAM_MEMBER(ExitSequenceHost, activeEditViewFont),
    SEAM_MEMBER(ExitSequenceHost, setCaption),
    SEAM_MEMBER(ExitSequenceHost, setMainWindowEnabled),
    SEAM_MEMBER(ExitSequenceHost, setMainMenuEnabled),
    SEAM_MEMBER(ExitSequenceHost, clearLineAttributeHooks),
    SEAM_MEMBER(ExitSequenceHost, destroyEditorOptionsDialog),
    SEAM_MEMBER(ExitSequenceHost, destroyWebBrowser),
    SEAM_MEMBER(ExitSequenceHost, deleteOpenFromWebCredentials),
    SEAM_MEMBER(ExitSequenceHost, saveFileListColumns),
    SEAM_MEMBER(ExitSequenceHost, selectedFolder),
    SEAM_MEMBER(ExitSequenceHost, resultsPanelVisible),
    SEAM_MEMBER(ExitSequenceHost, resultsPanelHeight),
    SEAM_MEMBER(ExitSequenceHost, structureSplitterPercent),
    SEAM_MEMBER(ExitSequenceHost, scratchSplitterPercent),
    SEAM_MEMBER(ExitSequenceHost, dragDropWindow),
    SEAM_MEMBER(ExitSequenceHost, isMaximized),
    SEAM_MEMBER(ExitSequenceHost, windowBounds),
  };
  return members;
}

TEST(MainWindowSeams, TheInterfacesKeepNoBodiesForTheWindow) {
  EXPECT_TRUE(std::is_abstract_v<MainWindowServices>);
  EXPECT_TRUE(std::is_abstract_v<BatchWizardState>);
  EXPECT_TRUE(std::is_abstract_v<DeferredCommandHandler>);
  EXPECT_TRUE(std::is_abstract_v<IdleTaskHost>);
  EXPECT_TRUE(std::is_abstract_v<DocumentWindowServices>);
  EXPECT_TRUE(std::is_abstract_v<ExitSequenceHost>);
  EXPECT_FALSE(std::is_abstract_v<MainWindow>);
}

TEST(MainWindowSeams, TheWindowAnswersEveryMemberItself) {
  ASSERT_GT(seamMembers().size(), 150u);
  for (const SeamMember& member : seamMembers())
    EXPECT_TRUE(member.answeredByWindow) << member.interfaceName << "::" << member.member
                                         << " reaches MainWindow from its interface";
}

}  // namespace
