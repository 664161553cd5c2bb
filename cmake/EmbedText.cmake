# Writes OUT: a C++ source defining `std::string_view evolve::FUNCTION()` that returns the text
# of the file IN, declared in HEADER. The game then carries the file and needs no data path to
# find it at run time.
file(READ ${IN} text)
if(text MATCHES "\\)embedded\"")
  message(FATAL_ERROR "${IN} holds the raw string's closing mark )embedded\"")
endif()
set(body "// Generated from ${NAME} by cmake/EmbedText.cmake: edit that file, not this.\n")
string(APPEND body "#include \"${HEADER}\"\n\nnamespace evolve {\n\n")
string(APPEND body "std::string_view ${FUNCTION}() {\n    static constexpr std::string_view text = R\"embedded(${text})embedded\";\n    return text;\n}\n\n}  // namespace evolve\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
