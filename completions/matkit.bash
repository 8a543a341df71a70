# bash completion for matkit: its commands, each command's options, and the
# files each command reads (MAT files for export, BMP and PNG files for
# import, MAT and palette files for info and palette; folders always, since
# a folder stands for its files).

# The base names of the palette files in the working folder and its "pal".
_matkit_palette_names() {
  local file
  local -A names=()
  for file in ./*.[pP][aA][lL] ./[pP][aA][lL]/*.[pP][aA][lL]; do
    [[ -f $file ]] || continue
    file=${file##*/}
    names[${file%.*}]=1
  done
  COMPREPLY=($(compgen -W "${!names[*]}" -- "$1"))
}

_matkit() {
  local cur prev words cword
  _init_completion || return

  local command="" word
  for word in "${words[@]:1:cword-1}"; do
    case $word in
      export | import | info | gallery | palette | remap | diff | sheet | watch)
        command=$word
        break
        ;;
    esac
  done

  case $prev in
    -o | --output | --palette-dir | --html)
      _filedir -d
      return
      ;;
    --show)
      _filedir '@(mat|pal|gpl|act|png|bmp)'
      return
      ;;
    -j | --jobs)
      COMPREPLY=()
      return
      ;;
    --palette-name)
      _matkit_palette_names "$cur"
      return
      ;;
    --palette)
      _filedir '@(mat|pal|bmp|png)'
      return
      ;;
    --onto | --to)
      _filedir mat
      return
      ;;
    --format)
      if [[ $command == palette ]]; then
        COMPREPLY=($(compgen -W "gpl jasc act pal png" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "bmp png" -- "$cur"))
      fi
      return
      ;;
    --rows)
      COMPREPLY=($(compgen -W "bottom-up top-down" -- "$cur"))
      return
      ;;
    --prefer)
      COMPREPLY=($(compgen -W "png bmp newest" -- "$cur"))
      return
      ;;
    --transparent-index | --reserve)
      COMPREPLY=()
      return
      ;;
  esac

  local conversion="-h --help -o --output -r --recursive --flip -f --force -q --quiet -n --dry-run"
  conversion+=" -v --verbose -j --jobs --palette-dir"
  local outcome="--json"
  if [[ $cur == -* ]]; then
    case $command in
      "")
        COMPREPLY=($(compgen -W "$conversion $outcome -u --update --format --transparent-index -V
          --version" -- "$cur"))
        ;;
      export)
        COMPREPLY=($(compgen -W "$conversion $outcome -u --update --format --transparent-index" \
          -- "$cur"))
        ;;
      gallery) COMPREPLY=($(compgen -W "$conversion --format" -- "$cur")) ;;
      import)
        COMPREPLY=($(compgen -W "$conversion $outcome -u --update --own-palette --palette-name --palette
          --onto --to --prefer --dither --exact --same-size --rows --transparent-index --reserve" \
          -- "$cur"))
        ;;
      watch)
        COMPREPLY=($(compgen -W "$conversion $outcome -u --update --own-palette --palette-name --palette
          --onto --to --prefer --dither --exact --same-size --rows --transparent-index --reserve
          --gallery" -- "$cur"))
        ;;
      info)
        COMPREPLY=($(compgen -W "-h --help -r --recursive --json -s --short --palette-dir" \
          -- "$cur"))
        ;;
      palette)
        COMPREPLY=($(compgen -W "-h --help -o --output -r --recursive -f --force -q --quiet -n
          --dry-run -v --verbose --palette-dir --format --show --usage --json" -- "$cur"))
        ;;
      diff)
        COMPREPLY=($(compgen -W "-h --help -r --recursive -q --quiet -v --verbose -s
          --report-identical --json --html --palette-dir" -- "$cur"))
        ;;
      sheet)
        COMPREPLY=($(compgen -W "-h --help -o --output -r --recursive -f --force -n --dry-run
          -q --quiet --palette-dir" -- "$cur"))
        ;;
      remap)
        COMPREPLY=($(compgen -W "-h --help -o --output -r --recursive -f --force -q --quiet -n
          --dry-run -v --verbose -j --jobs --palette-dir --palette-name --palette --own-palette
          --dither --exact --share --reserve --json" -- "$cur"))
        ;;
    esac
    return
  fi

  case $command in
    import) _filedir '@(bmp|png|json)' ;;
    info | palette) _filedir '@(mat|pal|gpl|act|png|bmp)' ;;
    "")
      _filedir mat
      COMPREPLY+=($(compgen -W "export import info gallery palette remap diff sheet watch" -- "$cur"))
      ;;
    *) _filedir mat ;;
  esac
}
complete -F _matkit matkit
