/*
 * Decodes a video with FFmpeg, converts its frames to RGBA and shows them on one child sprite.
 * play() opens a Decoder and decodes the first frame before it reports success. update() then
 * advances the clock, takes the due frames out of the decoder's one-frame buffer and refills it.
 * Playback completes when that buffer is empty and the last frame's time is over. The decoder
 * stays after completion, so size and duration remain readable until stop() or the next play();
 * the sprite outlives both.
 */
#include "engine/VideoPlayer.h"

#include "base/QMLog.h"
#include "engine/FileUtils.h"
#include "engine/Image.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <optional>

namespace engine {

// Everything FFmpeg: the container, the decoder, the scaler and the frame waiting to be shown.
struct VideoPlayer::Decoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // Turns stream timestamps into seconds: with a time base of 1/12800, a pts of 512 is 0.04 s.
    double timeBase = 0;     // seconds per pts unit
    double frameSeconds = 0; // one frame's length
    double nextTime = -1;    // the time of the decoded frame not yet shown (-1: none)
    double lastEnd = 0;      // the end of the last frame shown
    bool inputDone = false;  // every packet has been read (and the decoder flushed)
    bool outputDone = false; // the decoder has given its last frame
    std::optional<Image> pending;

    // These FFmpeg calls accept null, so a decoder whose open() failed halfway is released here as
    // well.
    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // On failure the members set so far stay in place for the destructor, so a failed object is to
    // be discarded, not opened again.
    bool open(const std::string& path, std::string& why)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
            why = "cannot be opened";
            return false;
        }
        if (avformat_find_stream_info(format, nullptr) < 0) {
            why = "has no readable streams";
            return false;
        }
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0) {
            why = "has no video stream";
            return false;
        }
        const AVStream* s = format->streams[stream];
        const AVCodec* decoder = avcodec_find_decoder(s->codecpar->codec_id);
        if (decoder == nullptr) {
            why = "uses a codec this build cannot decode";
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        // The checks run in order: width and height are known to be positive before the product is
        // formed, and it is computed in size_t so that it does not overflow an int.
        if (codec == nullptr || avcodec_parameters_to_context(codec, s->codecpar) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0 || codec->width <= 0 || codec->height <= 0 ||
            static_cast<std::size_t>(codec->width) * codec->height > Image::kMaxDecodedPixels) {
            why = "cannot be decoded";
            return false;
        }
        timeBase = av_q2d(s->time_base);
        const AVRational rate = av_guess_frame_rate(format, const_cast<AVStream*>(s), nullptr);
        // The length is the inverse of the rate: 30/1 gives 1/30 s. An unknown rate counts as 25
        // frames per second, 0.04 s each.
        frameSeconds = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25.0;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet != nullptr && frame != nullptr;
    }

    // Decodes the next frame into `pending` with its time; false at the end of the video.
    bool decodeNext()
    {
        // Asks the decoder for a frame first and feeds it a packet only when it answers EAGAIN.
        // One packet need not yield one frame, so several rounds may pass before a frame comes
        // out.
        while (!outputDone) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0) {
                const std::int64_t pts =
                    frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
                // A frame without a timestamp starts where the previous one ended, so update()
                // must set lastEnd before it calls this.
                nextTime = pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * timeBase : lastEnd;
                pending = convert();
                // convert() has copied the pixels, so the decoder's buffers can be released.
                av_frame_unref(frame);
                return pending.has_value();
            }
            if (got == AVERROR_EOF) {
                outputDone = true;
                break;
            }
            // Any other decoding error ends the video the same way as its regular end.
            if (got != AVERROR(EAGAIN)) {
                outputDone = true;
                break;
            }
            // After the flush there is no more input to give, so a decoder still asking for some
            // would keep this loop running forever.
            if (inputDone) {
                outputDone = true;
                break;
            }
            // The decoder wants input: the next packet of the video stream, or the flush at the end.
            const int read = av_read_frame(format, packet);
            // A negative result covers the end of the file and read errors alike. The null packet
            // puts the decoder into draining mode, so the frames it still holds come out before
            // AVERROR_EOF.
            if (read < 0) {
                inputDone = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            // Packets of other streams, such as sound, are read and dropped.
            if (packet->stream_index == stream) {
                avcodec_send_packet(codec, packet);
            }
            av_packet_unref(packet);
        }
        nextTime = -1;
        return false;
    }

    std::optional<Image> convert()
    {
        // Uses the frame's own size, which may differ from the codec's if the stream changes
        // midway, so the pixel limit is checked again.
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || static_cast<std::size_t>(w) * h > Image::kMaxDecodedPixels) {
            return std::nullopt;
        }
        // Reuses the scaler while size and format stay the same; otherwise it frees the old one
        // and returns another, so the result must replace the stored pointer. Source and target
        // sizes are equal, so only the pixel format changes.
        scaler = sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_RGBA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr) {
            return std::nullopt;
        }
        Image image(w, h);
        std::uint8_t* planes[4] = {image.rgba.data(), nullptr, nullptr, nullptr};
        // Rows are packed without padding at four bytes per pixel: 1280 pixels take 5120 bytes.
        int strides[4] = {w * 4, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides);
        return image;
    }
};

Ptr<VideoPlayer> VideoPlayer::create()
{
    return makeInit<VideoPlayer>();
}

// Defined here, where Decoder is a complete type, because unique_ptr needs that to delete it.
VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::init()
{
    if (!Node::init()) {
        return false;
    }
    setAnchorPoint({0.5f, 0.5f});
    return true;
}

int VideoPlayer::videoWidth() const
{
    return decoder_ && decoder_->codec != nullptr ? decoder_->codec->width : 0;
}

int VideoPlayer::videoHeight() const
{
    return decoder_ && decoder_->codec != nullptr ? decoder_->codec->height : 0;
}

double VideoPlayer::duration() const
{
    // FFmpeg marks an unknown duration with a negative value, which becomes 0. Known ones are in
    // units of 1/AV_TIME_BASE s: 12500000 gives 12.5.
    if (!decoder_ || decoder_->format == nullptr || decoder_->format->duration <= 0) {
        return 0;
    }
    return static_cast<double>(decoder_->format->duration) / AV_TIME_BASE;
}

Texture* VideoPlayer::frameTexture() const
{
    return picture_ ? picture_->getTexture().get() : nullptr;
}

void VideoPlayer::report(EventType type)
{
    if (callback_) {
        // A copy, and the node kept alive: the listener may remove the player.
        Ptr<Node> keep = shared_from_this();
        Callback callback = callback_;
        callback(this, type);
    }
}

bool VideoPlayer::play()
{
    // A video still playing is ended first and reports STOPPED before the new one opens.
    stop();
    const std::string path = FileUtils::shared().fullPathForFilename(fileName_);
    auto decoder = std::make_unique<Decoder>();
    std::string why = "is not among the resources";
    if (path.empty() || !decoder->open(path, why) || !decoder->decodeNext()) {
        QM::QMLog::logWarning("VideoPlayer: \"%s\" %s", fileName_.c_str(), why.c_str());
        report(EventType::ERROR);
        return false;
    }
    // Handed over only once a first frame is decoded, so a failed play() leaves the node without a
    // decoder.
    decoder_ = std::move(decoder);
    time_ = 0;
    shown_ = 0;
    playing_ = true;
    scheduleUpdate();
    report(EventType::PLAYING);
    // Shows a first frame stamped 0 at once instead of one tick later. If the PLAYING listener has
    // called stop(), update() returns at its guard.
    update(0);
    return true;
}

void VideoPlayer::stop()
{
    if (!decoder_) {
        return;
    }
    // After COMPLETED the decoder exists but playing_ is false, so stop() then frees it without
    // reporting STOPPED.
    const bool wasPlaying = playing_;
    playing_ = false;
    unscheduleUpdate();
    decoder_.reset();
    if (wasPlaying) {
        report(EventType::STOPPED);
    }
}

void VideoPlayer::update(float dt)
{
    if (!playing_ || !decoder_) {
        return;
    }
    time_ += dt;
    Decoder& d = *decoder_;
    // Each due frame overwrites the one before. At 25 frames per second, a jump from 0 to 0.1 s
    // takes the frames at 0.04 and 0.08, shows the second and leaves 0.12 pending; shown_ grows by
    // one. The small tolerance in the loop absorbs rounding in the summed dt.
    std::optional<Image> show;
    // The frames whose time has come; the last of them is shown.
    while (d.pending && d.nextTime <= time_ + 1e-6) {
        show = std::move(d.pending);
        // Moving out of an optional leaves it engaged, so without the reset the loop would see a
        // frame even when decodeNext() finds none.
        d.pending.reset();
        d.lastEnd = d.nextTime + d.frameSeconds;
        d.decodeNext();
    }
    if (show) {
        if (!picture_) {
            picture_ = Sprite::createWithTexture(Texture::create(std::move(*show)));
            addChild(picture_);
            fit();
        } else {
            picture_->getTexture()->setImage(std::move(*show));
            Node::markSceneChanged();
        }
        ++shown_;
    }
    // The last frame gets its full length: one at 9.96 s lasting 0.04 s completes at 10 s. The
    // report comes last because the listener may call stop() or play(), which destroys the decoder
    // that d refers to.
    if (!d.pending && time_ >= d.lastEnd) {
        playing_ = false;
        unscheduleUpdate();
        report(EventType::COMPLETED);
    }
}

void VideoPlayer::onSizeChanged()
{
    fit();
}

// Width and height are scaled separately, so the picture fills the node and may be stretched:
// 1280x720 in a 960x640 node gives 0.75 and about 0.89. A zero size leaves the scale as it was.
void VideoPlayer::fit()
{
    if (!picture_) {
        return;
    }
    const Size node = getContentSize();
    const Size video = picture_->getContentSize();
    picture_->setPosition(node.width / 2, node.height / 2);
    if (video.width > 0 && video.height > 0 && node.width > 0 && node.height > 0) {
        picture_->setScale(node.width / video.width, node.height / video.height);
    }
}

} // namespace engine
