// The machine's sound in the browser: an AudioWorklet playing the 44,100 Hz interleaved stereo
// int16 samples the web host sends each wake-up, straight from where the machine runs through a
// port the page hands over. Like the window host's queue: when it runs low (starting, or after a
// stall) silence goes ahead so that the music then plays on evenly; when it is far ahead (the
// machine's clock runs faster than the output's) a delivery is dropped. It reports the largest
// sample magnitude it has played (int16 units) to the page, and the sample frames it had nothing
// to play for once playing had begun (gaps: bench/web_page.js reads them).
const rate = 44100;
const target = rate / 16;  // 62.5 ms queued ahead
const low = rate / 100;    // 10 ms
const high = rate / 4;     // 250 ms

class VorxSound extends AudioWorkletProcessor {
  // The level the page sets (volume.js): 0 mutes, 1 plays the samples as they came. The peak
  // reported is of what was played at it.
  static get parameterDescriptors() {
    return [{ name: 'gain', defaultValue: 1, minValue: 0, maxValue: 1, automationRate: 'k-rate' }];
  }

  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;  // into chunks[0], in samples
    this.queued = 0;  // sample frames
    this.peak = 0;
    this.started = false;
    this.starved = 0;
    this.reported = 0;
    this.port.onmessage = (e) => this.message(e.data);
  }

  // Samples, 'reset', or the port the machine sends them through from now on (the page's).
  message(data) {
    if (data === 'reset') this.reset();
    else if (data instanceof Int16Array) this.take(data);
    else if (data && data.port) data.port.onmessage = (e) => this.message(e.data);
  }

  // Another magazine: what was queued is dropped and the peak counted afresh.
  reset() {
    this.chunks = [];
    this.offset = 0;
    this.queued = 0;
    this.peak = 0;
    this.started = false;
  }

  take(samples) {
    if (this.queued < low) {
      const pad = target - this.queued;
      this.chunks.push(new Int16Array(pad * 2));
      this.queued += pad;
    } else if (this.queued > high) {
      return;
    }
    this.chunks.push(samples);
    this.queued += samples.length / 2;
    this.started = true;
  }

  process(inputs, outputs, parameters) {
    const gain = parameters.gain ? parameters.gain[0] : 1;
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : out[0];
    let peak = this.peak;
    for (let i = 0; i < left.length; ++i) {
      const chunk = this.chunks[0];
      if (!chunk) {
        left[i] = 0;
        right[i] = 0;
        if (this.started) this.starved += 1;
        continue;
      }
      const l = chunk[this.offset];
      const r = chunk[this.offset + 1];
      const m = Math.max(Math.abs(l), Math.abs(r)) * gain;
      if (m > peak) peak = m;
      left[i] = (l / 32768) * gain;
      right[i] = (r / 32768) * gain;
      this.offset += 2;
      this.queued -= 1;
      if (this.offset >= chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    if (peak > this.peak || this.starved !== this.reported) {
      this.peak = peak;
      this.reported = this.starved;
      this.port.postMessage({ peak, starved: this.starved });
    }
    return true;
  }
}

registerProcessor('vorx-sound', VorxSound);
