#pragma once
// The finish sounds of acquisition tests through Qt Multimedia: option 1 plays the tones of the
// internal-speaker tune on the audio output, option 2 the wave files "chimes.wav" (success) and
// "CriticalStop.wav" (failure) of the Sounds folder beside the program. Sounds play in the
// background; a missing file or audio device gives silence, never an error.
#include <QObject>
#include <QString>
#include <memory>

#include "acquisition/acquisition_run.h"

class QAudioSink;
class QBuffer;
class QSoundEffect;

class TQtAcquisitionSounds : public QObject, public TAcquisitionSounds {
 public:
  // SoundsFolder: where the wave files are; empty: "Sounds" beside the program.
  explicit TQtAcquisitionSounds(QString SoundsFolder = {}, QObject* Parent = nullptr);
  ~TQtAcquisitionSounds() override;
  void PlayFinishSound(bool Success, std::int32_t Option) override;
  // The wave file option 2 plays.
  QString WaveFile(bool Success) const;

 private:
  void PlayTones(bool Success);
  void PlayWave(bool Success);

  QString FFolder;
  std::unique_ptr<QSoundEffect> FEffect;
  std::unique_ptr<QAudioSink> FSink;
  std::unique_ptr<QBuffer> FBuffer;
};
