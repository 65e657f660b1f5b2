/*
 * Builds a project file's bytes in memory: Format selects the stream, the header goes first, and
 * Body then writes the rest through the matching sink.
 */
#include "processing/signal_project_sink.h"

#include "processing/processing_streams.h"
#include "types/shared_record_streams.h"

void TBinaryProjectSink::Channels(const ChannelArray& v) { WriteChannelArray(s_, v); }

void TBinaryProjectSink::Records(const TModifySignalResultsInputArray& v) {
  WriteTModifySignalResultsInputArray(s_, v);
}

std::string SignalProjectBytes(const char* ProjectType, std::int32_t Format,
                               const std::string& ProjectFileName,
                               const std::function<void(TProjectSink&, bool Binary)>& Body) {
  if (Format == 0) {
    TMyFileStream s;
    WriteProjectHeader(s, ProjectType, 0, ProjectFileName);
    TBinaryProjectSink sink(s);
    // True tells Body that the sink is a TBinaryProjectSink, the one class that offers Records.
    Body(sink, true);
    return s.Bytes();
  }
  TTextFile f;
  TextWriteProjectHeader(f, ProjectType);
  TextWriteString(f, ProjectFileName);
  TTextProjectSink sink(f);
  Body(sink, false);
  return f.Bytes();
}
