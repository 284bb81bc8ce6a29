#pragma once
// The book's way to its thesaurus window: the word is looked up in the thesaurus index; a running
// thesaurus window (any copy) is brought to the front and shown the page, otherwise a copy of the
// program is started on it in thesaurus mode.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <string>

#include "owners/Owners.h"

namespace eb {

class InstanceBus;
class SystemShell;

// The caption of the thesaurus window, which other copies find it by.
QString ThesaurusCaption();

class TThesaurusLookUp : public QObject, public IThesaurus {
public:
    // window: the window that asks (the sender of the page message).
    TThesaurusLookUp(QWidget* window, std::string exeFolder, InstanceBus* bus, SystemShell* shell);
    ~TThesaurusLookUp() override;

    void LookUpThesaurus(const std::string& word) override;

private:
    QPointer<QWidget> window_;
    std::string exeFolder_;
    InstanceBus* bus_;
    SystemShell* shell_;
};

}  // namespace eb
