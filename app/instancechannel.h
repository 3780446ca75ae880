// The second-instance hand-over and the program's message channel: a hidden object owning two local
// servers in the user's runtime folder (the hand-over socket other instances of the program find,
// and the per-id socket the engine's link checker writes to). Each accepts only peers of the same
// user, reads one frame, queues its text as a deferred command marked as coming from outside and
// answers one byte (1 queued, 0 dropped while shutting down). The sending side finds a running
// instance, hands over this instance's command line and tells the start-up routine whether to end.
#pragma once

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

class InstanceChannel : public QObject {
  Q_OBJECT
 public:
  // Listens on both sockets when the runtime folder may be used; otherwise no channel (a debug-log
  // line says why) and the program runs alone.
  explicit InstanceChannel(QObject* owner = nullptr);
  ~InstanceChannel() override;

  // The id the engine's link checker is given (the socket's name carries it).
  uint32_t id() const { return id_; }
  bool listening() const;

 private:
  void accept(QLocalServer* server);
  void readFrame(QLocalSocket* socket);

  uint32_t id_ = 0;
  QLocalServer* handover_ = nullptr;
  QLocalServer* channel_ = nullptr;
};

// A frame of the channel: the message id and the number of UTF-16 units (each four bytes, little
// endian), then the units (two bytes each, little endian); at most qel::kChannelFrameLimit bytes.
// The frame of text; empty when the text does not fit one.
std::string channelFrameOf(const std::u16string& text);
// Reads the frame at the start of the bytes received so far: whole (text and the frame's size in
// bytes set), incomplete (more bytes are needed), or refused (not our message, or too long).
enum class ChannelFrame { incomplete, refused, whole };
ChannelFrame readChannelFrame(std::string_view bytes, std::u16string* text, size_t* frameBytes);

// The caption's hash in the hand-over socket's name (caption null: the default caption).
uint32_t instanceChannelCaptionHash(const std::u16string* caption);

// Results of handOverToRunningInstance.
enum class HandoverResult { NoInstance, Taken, Refused };
// Sends text to the first running instance of this caption group (any group when caption is
// null, the default caption's first, oldest first). Stale sockets met on the way are removed.
// Taken: the instance queued the text. Refused: it answered 0, did not answer within timeoutMs,
// or the text does not fit a frame. Safe on any thread.
HandoverResult handOverToRunningInstance(const std::u16string& text, const std::u16string* caption,
                                         int timeoutMs = 10000);

// The command line with each relative file name made absolute against folder: the words of a
// document list, and the file word after "-b...", "-veofile", "-o" and "-v".
std::u16string absoluteCommandLine(const std::u16string& commandLine, const std::u16string& folder);

// The start-up routine's first check: true when a running instance took this instance's command line
// (or "-BringToFront"), so that this one ends. Asks "Run another instance?" when that question is on
// and the command line is empty; Yes, and a hand-over that failed, show the splash screen and go on.
bool handOverStartup();

// For tests: the uid reported for a connected peer (null: the socket's SO_PEERCRED).
void setPeerUidSourceForTesting(uid_t (*source)(int descriptor));
