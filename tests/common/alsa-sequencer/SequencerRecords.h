#pragma once
// The fake's own layout of libasound's opaque records. Callers only ever reach them through the
// calls the fake defines, the *_sizeof ones included, so the layout is the fake's choice.

#include <alsa/asoundlib.h>

inline constexpr size_t kSequencerNameBytes = 64;  // names are cut to 63 bytes, as the kernel's

struct _snd_seq_client_info {
  int client;
  int type;  // snd_seq_client_type_t
  char name[kSequencerNameBytes];
  int pid;
  int card;
  int ports;
};

struct _snd_seq_port_info {
  snd_seq_addr_t addr;
  char name[kSequencerNameBytes];
  unsigned capability;
  unsigned type;
  int midiChannels;
  int timestamping;
  int timestampReal;
  int timestampQueue;
  int portSpecified;
};

struct _snd_seq_port_subscribe {
  snd_seq_addr_t sender;
  snd_seq_addr_t dest;
  int timeUpdate;
  int timeReal;
};

struct _snd_seq_queue_tempo {
  unsigned tempo;
  int ppq;
};
