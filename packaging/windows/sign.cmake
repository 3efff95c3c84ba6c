# Signs Windows files with osslsigncode (Debian: osslsigncode) when the environment names a
# certificate and its key; otherwise leaves them unsigned, and the packages reproducible.
#   VOLMO_SIGN_CERT            the certificate, with its chain (PEM or DER)
#   VOLMO_SIGN_KEY             its private key (PEM or DER)
#   VOLMO_SIGN_PASSWORD_FILE   a file that holds the key's password, when it has one
#   VOLMO_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamping server, when the signature is to
#                              outlive the certificate
# Without a time-stamping server the signing time is SOURCE_DATE_EPOCH, so that two signed
# releases of one commit with one key (RSA) still give the same bytes.
#   volmo_sign_wanted(OUT): whether the environment asks for signatures
#   volmo_sign(FILE): signs FILE in place (an executable or an MSI)

function(volmo_sign_wanted out)
  if(DEFINED ENV{VOLMO_SIGN_CERT} AND DEFINED ENV{VOLMO_SIGN_KEY})
    set(${out} ON PARENT_SCOPE)
  elseif(DEFINED ENV{VOLMO_SIGN_CERT} OR DEFINED ENV{VOLMO_SIGN_KEY})
    message(FATAL_ERROR "signing needs both VOLMO_SIGN_CERT and VOLMO_SIGN_KEY")
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

function(volmo_sign file)
  find_program(VOLMO_OSSLSIGNCODE osslsigncode)
  if(NOT VOLMO_OSSLSIGNCODE)
    message(FATAL_ERROR "signing needs osslsigncode (Debian: osslsigncode)")
  endif()
  set(options -certs "$ENV{VOLMO_SIGN_CERT}" -key "$ENV{VOLMO_SIGN_KEY}" -h sha256 -n Volmo
    -i "https://example.org/volmo")
  if(DEFINED ENV{VOLMO_SIGN_PASSWORD_FILE})
    list(APPEND options -readpass "$ENV{VOLMO_SIGN_PASSWORD_FILE}")
  endif()
  if(DEFINED ENV{VOLMO_SIGN_TIMESTAMP_URL})
    list(APPEND options -ts "$ENV{VOLMO_SIGN_TIMESTAMP_URL}")
  else()
    list(APPEND options -time "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  file(REMOVE "${file}.signed")
  execute_process(COMMAND ${VOLMO_OSSLSIGNCODE} sign ${options} -in "${file}" -out "${file}.signed"
    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(failed)
    file(REMOVE "${file}.signed")
    message(FATAL_ERROR "signing ${file} failed: ${output}")
  endif()
  file(RENAME "${file}.signed" "${file}")
endfunction()
