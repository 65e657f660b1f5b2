/*
 * Plays the sound that ends an acquisition, either as synthesized samples pushed through an audio
 * sink or as a wave file. Both ways return at once, so the playing objects are members that
 * outlive the call. A new sound replaces the previous one of its own kind only.
 */
#include "app/forms/acquisition_sounds.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include "acquisition/finish_sounds.h"

namespace {
constexpr int kToneRate = 22050;
}

TQtAcquisitionSounds::TQtAcquisitionSounds(QString SoundsFolder, QObject* Parent)
    : QObject(Parent), FFolder(std::move(SoundsFolder)) {
  if (FFolder.isEmpty()) {
    FFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Sounds"));
  }
}

TQtAcquisitionSounds::~TQtAcquisitionSounds() {
  // Members are destroyed in reverse order, FBuffer before FSink, so the sink must stop reading
  // first.
  if (FSink) FSink->stop();
  if (FEffect) FEffect->stop();
}

QString TQtAcquisitionSounds::WaveFile(bool Success) const {
  return QDir(FFolder).filePath(Success ? QStringLiteral("chimes.wav")
                                        : QStringLiteral("CriticalStop.wav"));
}

// Any Option other than 1 or 2 is silent.
void TQtAcquisitionSounds::PlayFinishSound(bool Success, std::int32_t Option) {
  if (Option == 1) PlayTones(Success);
  if (Option == 2) PlayWave(Success);
}

void TQtAcquisitionSounds::PlayTones(bool Success) {
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  QAudioFormat format;
  format.setSampleRate(kToneRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return;
  const std::vector<std::int16_t> samples = SynthesizeTones(FinishTune(Success), kToneRate);
  // The old sink still reads from the old FBuffer, so it goes before the buffer is replaced.
  if (FSink) FSink->stop();
  FSink.reset();
  FBuffer = std::make_unique<QBuffer>();
  // QByteArray copies the samples, which end with this call; its size is in bytes: 22050 samples,
  // one second, give 44100.
  FBuffer->setData(QByteArray(reinterpret_cast<const char*>(samples.data()),
                              static_cast<qsizetype>(samples.size() * sizeof(std::int16_t))));
  FBuffer->open(QIODevice::ReadOnly);
  FSink = std::make_unique<QAudioSink>(device, format);
  FSink->start(FBuffer.get());
}

void TQtAcquisitionSounds::PlayWave(bool Success) {
  const QString file = WaveFile(Success);
  if (!QFileInfo::exists(file)) return;
  if (QMediaDevices::defaultAudioOutput().isNull()) return;
  if (FEffect) FEffect->stop();
  FEffect = std::make_unique<QSoundEffect>();
  FEffect->setSource(QUrl::fromLocalFile(file));
  FEffect->play();
}
