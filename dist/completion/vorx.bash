# bash completion for vorx and vorxkit
_vorx() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    --dir) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --script) COMPREPLY=($(compgen -f -- "$cur") $(compgen -W "-" -- "$cur")); return ;;
    --audio-out) COMPREPLY=($(compgen -f -X '!*.wav' -- "$cur") $(compgen -d -- "$cur")); return ;;
    --trace) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --scale) COMPREPLY=($(compgen -W "1 2 3 4 5 6" -- "$cur")); return ;;
    --at) return ;;
    --volume) COMPREPLY=($(compgen -W "0 25 50 75 100" -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--dir --headless --script --no-mouse --no-player --audio-out --trace --stats
      --scale --fullscreen --at --resume --volume --help --version" -- "$cur"))
  else
    # The magazine: a folder (or a zipped one).
    COMPREPLY=($(compgen -d -- "$cur") $(compgen -f -X '!*.zip' -- "$cur"))
  fi
}
complete -o filenames -F _vorx vorx

_vorxkit() {
  local cur prev command options
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "new pack list extract config font pictures palette text contents build check preview export site serve --help --version" -- "$cur"))
    return
  fi
  command=${COMP_WORDS[1]}
  case $command in
    extract) options="-C" ;;
    config) options="--sound-device --rate-value --dma --irq --port --colour-scheme -o --show" ;;
    pictures) options="--palette --kind" ;;
    text | contents) options="--back --code-page" ;;
    font) options="--encoding --code-page --from --back" ;;
    palette) options="--keep" ;;
    build) options="-o" ;;
    preview) options="-o --web --no-reader" ;;
    export) options="-o --web --no-reader --language --base-url" ;;
    site) options="-o --title --web --language -j --base-url" ;;
    serve) options="--port --web" ;;
    *) options="" ;;
  esac
  case $prev in
    -C) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    -o) [ "$command" = build ] || [ "$command" = site ] || [ "$command" = preview ] && { COMPREPLY=($(compgen -d -- "$cur")); return; } ;;
    --web) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --title | --language) return ;;
    --kind) COMPREPLY=($(compgen -W "logo background panel sections title palette" -- "$cur")); return ;;
    --sound-device) COMPREPLY=($(compgen -W "0 1 2 3 4 6 7" -- "$cur")); return ;;
    --colour-scheme) COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 8 9" -- "$cur")); return ;;
    --rate-value | --dma | --irq | --port) return ;;
    --encoding) COMPREPLY=($(compgen -W "ISO-8859-2 ISO-8859-1 CP852 CP437" -- "$cur")); return ;;
    --code-page) COMPREPLY=($(compgen -W "852 mazovia" -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _vorxkit vorxkit
