// The speaker's sound: the machine's two 8192-byte sample buffers played
// through a QAudioSink as unsigned 8-bit mono PCM at 22050 samples per
// second. The sink takes a buffer's bytes the moment they are handed over,
// so a buffer is handed over only once it is complete: when the buffer being
// played comes back. That keeps the two-buffer cycle, its order, its
// completion fill and its delay of one buffer.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "captures.h"
#include "driver.h"
#include "host.h"
#include "shared.h"

namespace veska {

AudioOutput audio_output;

namespace {

// What the device receives: the buffer through the speaker's coupling.
uint8_t coupled_samples[AUDIO_BUFFER_BYTES];

void hand_over(int buffer) {
    speaker_coupling_filter(buffer, coupled_samples);
    audio_output.device->write(reinterpret_cast<const char*>(coupled_samples), AUDIO_BUFFER_BYTES);
    sound_recording_append(coupled_samples, AUDIO_BUFFER_BYTES);
    ++audio_output.buffers_handed_over;
}

// What the server still holds queued of the bytes handed over, as far as it
// tells: no more than its queue length shows.
qsizetype bytes_queued() { return audio_output.sink->bufferSize() - audio_output.sink->bytesFree(); }

// What the sink has yet to play of the bytes handed over.
qint64 bytes_unplayed() {
    qint64 played = audio_output.sink->processedUSecs() * AUDIO_SAMPLE_RATE / 1000000;
    return static_cast<qint64>(audio_output.buffers_handed_over) * AUDIO_BUFFER_BYTES - played;
}

// The buffer being played has come back once the sink is about to run out
// of it: less than the lead left to play, or its queue nearly empty. Then
// the buffer being filled is completed and handed over, and the returned one
// is filled next.
void check_returned_buffer() {
    if (audio_output.sink == nullptr) return;
    bool running_dry = bytes_queued() < audio_output.sink->bufferSize() / 4;
    if (bytes_unplayed() <= AUDIO_RETURN_LEAD_BYTES || running_dry) {
        int returned = audio_output.playing_buffer;
        audio_buffer_returned(returned);
        hand_over(audio_output.waiting_buffer);
        audio_output.playing_buffer = audio_output.waiting_buffer;
        audio_output.waiting_buffer = returned;
    }
    // Look again when the next return is due, and at least every 50 ms.
    qint64 due_ms = (bytes_unplayed() - AUDIO_RETURN_LEAD_BYTES) * 1000 / AUDIO_SAMPLE_RATE;
    audio_output.return_timer->start(
        static_cast<int>(std::clamp<qint64>(due_ms, AUDIO_RETURN_CHECK_MIN_MS, AUDIO_RETURN_CHECK_MAX_MS)));
}

// The device is open: buffer 1, silent, starts playing; buffer 2, silent
// too, follows at its return.
void audio_device_opened() {
    if (audio_output.sink == nullptr) return;
    audio_output.playing_buffer = 0;
    audio_output.waiting_buffer = 1;
    hand_over(0);
    audio_output.return_timer->start(AUDIO_RETURN_CHECK_MIN_MS);
}

void report_open_failure() {
    MessageBoxRequest request;
    request.owner = main_window;
    request.text = "Audio device opening failed";
    request.caption = "VESKA error";
    request.system_modal = false;
    platform_message_box(request);
}

}  // namespace

void open_audio() {
    audio_clear_buffers();
    speaker_coupling_reset();
    close_audio();

    QAudioFormat format;
    format.setSampleRate(AUDIO_SAMPLE_RATE);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::UInt8);
    QAudioDevice output = QMediaDevices::defaultAudioOutput();
    QObject* owner = main_window_widget();

    if (!output.isNull()) {
        audio_output.sink = new QAudioSink(output, format, owner);
        audio_output.sink->setBufferSize(AUDIO_SINK_BUFFER_BYTES);
        audio_output.device = audio_output.sink->start();
    }
    if (audio_output.device == nullptr || audio_output.sink->error() != QAudio::NoError) {
        close_audio();
        report_open_failure();
        return;
    }

    audio_output.return_timer = new QTimer(owner);
    audio_output.return_timer->setTimerType(Qt::PreciseTimer);
    audio_output.return_timer->setSingleShot(true);
    QObject::connect(audio_output.return_timer, &QTimer::timeout, check_returned_buffer);
    // Like the device's open notification, the first buffer goes out from
    // the event loop once start-up is over.
    QTimer::singleShot(0, owner, audio_device_opened);
}

void close_audio() {
    delete audio_output.return_timer;
    audio_output.return_timer = nullptr;
    if (audio_output.sink != nullptr) {
        audio_output.sink->stop();
        delete audio_output.sink;
    }
    audio_output.sink = nullptr;
    audio_output.device = nullptr;
}

}  // namespace veska
