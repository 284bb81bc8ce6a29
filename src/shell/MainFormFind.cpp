// The text search and its find fields: made at their place in the start-up order, owned by the
// window (a child object), registered in Owners() by themselves.
#include "content/search/FindTxtHtml.h"
#include "shell/MainForm.h"

namespace eb {

void TMainForm::CreateFindFields() {
    // The index readers' messages reach the reader whether or not the book has find fields.
    InstallIndexMessages();
    if (catalogue_.findTxts.empty() || Owners().pageSearch) return;
    RFindTxtSetup setup;
    setup.mainWindow = this;
    setup.thesaurusWindow = runMode_ == TRunMode::Thesaurus;
    setup.programFolder = folders_.exeFolder;
    setup.bookRoot = folders_.bookRoot;
    setup.matchCase = [this] { return MatchCase(); };
    setup.currentScreen = [this] { return currentScreen_; };
    setup.pointerMove = [this](int x, int y) { FormMouseMove(x, y); };
    new TFindTxtHtml(catalogue_.findTxts, std::move(setup), this);
}

}  // namespace eb
