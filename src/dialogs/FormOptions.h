#pragma once
// "Настройки": the reader's settings of the interface variant, the button sounds, the music player
// and the slide show. Made hidden at start-up, where it loads the settings into the values the
// other parts read; the "options" command shows it, not modal and above the other windows.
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
    QTabWidget* PageControl() const { return pages_; }
    QCheckBox* CheckBoxClip() const { return clip_; }
    QCheckBox* CheckBoxBGSound() const { return bgSound_; }
    QCheckBox* CheckBoxAnimation() const { return animation_; }
    QCheckBox* CheckBoxHint() const { return hint_; }
    QCheckBox* CheckBoxWav() const { return wav_; }
    QPushButton* FontBut() const { return fontBut_; }
    QRadioButton* InterfaceRadio(int variant) const { return variant_[variant]; }
    QCheckBox* CheckBoxAutoStart() const { return autoStart_; }
    QCheckBox* CheckBoxCyclic() const { return cyclic_; }
    QLineEdit* EditPlayList(int i) const { return playList_[i]; }
    QCheckBox* CheckBoxSlideShow() const { return slideShow_; }
    QSlider* TrackBarSlideShow() const { return slideTime_; }
    QLabel* LabelSlideShow() const { return slideLabel_; }
    QRadioButton* SequenceRadio(int i) const { return sequence_[i]; }
    QPushButton* OkBut() const { return okBut_; }
    QPushButton* CancelBut() const { return cancelBut_; }

private:
    void LoadSettings();
    void OkClick();
    void FontClick();

    ROptionsValues& values_;
    SettingsStore* store_;
    bool musicList_;
    bool pictures_;

    QTabWidget* pages_;
    QCheckBox *clip_, *bgSound_, *animation_, *hint_, *wav_;
    QPushButton* fontBut_;
    QRadioButton* variant_[4];
    QCheckBox *autoStart_, *cyclic_;
    QLineEdit* playList_[3];
    QCheckBox* slideShow_;
    QSlider* slideTime_;
    QLabel* slideLabel_;
    QRadioButton* sequence_[2];
    QPushButton *okBut_, *cancelBut_;
};

}  // namespace eb
