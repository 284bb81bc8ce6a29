#pragma once
// "Настройки": the reader's settings of the interface variant, the button sounds, the music player
// and the slide show. Made hidden at start-up, where it loads the settings into the values the
// other parts read; the "options" command shows it, not modal and above the other windows. Its
// controls are made when it is first shown (or a control is asked for): the start does not pay
// for a page of widgets the reader may never open.
#include <QDialog>

#include "owners/Owners.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace eb {

class SettingsStore;

class TFormOptions : public QDialog, public IOptionsDialog {
    Q_OBJECT
public:
    // values: the process-wide values, filled here from the store (defaults written where a
    // value is missing). musicList: the book describes playlists; pictures: it has picture areas.
    TFormOptions(ROptionsValues& values, SettingsStore* store, bool musicList, bool pictures, QWidget* parent = nullptr);
    ~TFormOptions() override;

    // IOptionsDialog.
    void ShowOptionsDialog() override;
    const ROptionsValues* Values() const override { return &values_; }
    void SetBGSoundBox(bool checked) override;

    // What the book describes decides whether these two can be changed.
    void EnableClipBox(bool on);
    void EnableWavBox(bool on);

    // The label under the slide-time track bar: "1 секунда", "3 секунды", "5 секунд".
    static QString SlideTimeText(int seconds);

    // The controls, by their role (tests drive them).
    QTabWidget* PageControl() const { Ui(); return pages_; }
    QCheckBox* CheckBoxClip() const { Ui(); return clip_; }
    QCheckBox* CheckBoxBGSound() const { Ui(); return bgSound_; }
    QCheckBox* CheckBoxAnimation() const { Ui(); return animation_; }
    QCheckBox* CheckBoxHint() const { Ui(); return hint_; }
    QCheckBox* CheckBoxWav() const { Ui(); return wav_; }
    QPushButton* FontBut() const { Ui(); return fontBut_; }
    QRadioButton* InterfaceRadio(int variant) const { Ui(); return variant_[variant]; }
    QCheckBox* CheckBoxAutoStart() const { Ui(); return autoStart_; }
    QCheckBox* CheckBoxCyclic() const { Ui(); return cyclic_; }
    QLineEdit* EditPlayList(int i) const { Ui(); return playList_[i]; }
    QCheckBox* CheckBoxSlideShow() const { Ui(); return slideShow_; }
    QSlider* TrackBarSlideShow() const { Ui(); return slideTime_; }
    QLabel* LabelSlideShow() const { Ui(); return slideLabel_; }
    QRadioButton* SequenceRadio(int i) const { Ui(); return sequence_[i]; }
    QPushButton* OkBut() const { Ui(); return okBut_; }
    QPushButton* CancelBut() const { Ui(); return cancelBut_; }

private:
    void BuildUi();
    void Ui() const { const_cast<TFormOptions*>(this)->BuildUi(); }
    void LoadSettings();
    void OkClick();
    void FontClick();

    ROptionsValues& values_;
    SettingsStore* store_;
    bool musicList_;
    bool pictures_;

    // What the shell set before the controls existed.
    bool clipEnabled_ = false, wavEnabled_ = false, bgSoundChecked_ = false;

    QTabWidget* pages_ = nullptr;
    QCheckBox *clip_ = nullptr, *bgSound_ = nullptr, *animation_ = nullptr, *hint_ = nullptr, *wav_ = nullptr;
    QPushButton* fontBut_ = nullptr;
    QRadioButton* variant_[4] = {};
    QCheckBox *autoStart_ = nullptr, *cyclic_ = nullptr;
    QLineEdit* playList_[3] = {};
    QCheckBox* slideShow_ = nullptr;
    QSlider* slideTime_ = nullptr;
    QLabel* slideLabel_ = nullptr;
    QRadioButton* sequence_[2] = {};
    QPushButton *okBut_ = nullptr, *cancelBut_ = nullptr;
};

}  // namespace eb
