// The MO5 speaker on Web Audio: the samples of each frame (0x00 or 0x80, at
// 22,050 a second) arrive from the page and are played in order through the
// coupling capacitor between the speaker line and the sound output, a
// first-order high-pass at 10 Hz, so that a line at rest settles to the
// middle level (silence) and a toggling one keeps its square shape. When
// the machine has produced too few samples, the last level goes on; when
// more than MAX_QUEUED are waiting, the oldest are dropped, which keeps the
// sound within about 100 ms of the picture.
const CUTOFF_HZ = 10;
const QUEUE_SIZE = 16384;
const MAX_QUEUED = 1100;   // 50 ms at 22,050 a second
const KEEP_QUEUED = 660;   // 30 ms: what is kept when the queue has grown past that

class SpeakerProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new Uint8Array(QUEUE_SIZE);
    this.rebases = new Uint8Array(QUEUE_SIZE);  // 1: the speaker was connected or disconnected here
    this.head = 0;       // next sample to play
    this.count = 0;      // samples waiting
    this.line = 0;       // last line level taken, 0 or 128
    this.input = 0;      // the capacitor's input at the last output sample
    this.output = 0;     // the last output, centred on 0
    this.factor = 1 / (1 + 2 * Math.PI * CUTOFF_HZ / sampleRate);
    this.received = 0;   // samples received from the machine
    this.played = 0;     // samples produced for the output
    this.dropped = 0;
    this.peak = 0;       // the largest output since the last statistics
    this.port.onmessage = (event) => this.take(event.data);
  }

  take(message) {
    if (message.type === 'stats') {
      this.port.postMessage({ type: 'stats', received: this.received, played: this.played,
                              dropped: this.dropped, queued: this.count, time: currentTime,
                              sampleRate: sampleRate, peak: this.peak });
      this.peak = 0;
      return;
    }
    const samples = message.samples;
    this.received += samples.length;
    for (let i = 0; i < samples.length; i++) {
      if (this.count === QUEUE_SIZE) { this.head = (this.head + 1) % QUEUE_SIZE; this.count--; this.dropped++; }
      const at = (this.head + this.count) % QUEUE_SIZE;
      this.queue[at] = samples[i];
      this.rebases[at] = i === 0 && message.speakerChanged ? 1 : 0;
      this.count++;
    }
    if (this.count > MAX_QUEUED) {
      const drop = this.count - KEEP_QUEUED;
      this.head = (this.head + drop) % QUEUE_SIZE;
      this.count -= drop;
      this.dropped += drop;
    }
  }

  process(inputs, outputs) {
    const channel = outputs[0][0];
    for (let i = 0; i < channel.length; i++) {
      if (this.count > 0) {
        this.line = this.queue[this.head];
        // Connecting or disconnecting the speaker moves the line without a
        // step through the capacitor.
        if (this.rebases[this.head]) this.input = this.line;
        this.head = (this.head + 1) % QUEUE_SIZE;
        this.count--;
      }
      this.output = this.factor * (this.output + this.line - this.input);
      this.input = this.line;
      channel[i] = this.output / 128;
      this.peak = Math.max(this.peak, Math.abs(channel[i]));
    }
    for (let c = 1; c < outputs[0].length; c++) outputs[0][c].set(channel);
    this.played += channel.length;
    return true;
  }
}

registerProcessor('veska-speaker', SpeakerProcessor);
