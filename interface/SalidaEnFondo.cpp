#include "SalidaEnFondo.h"

#include "runtime/CodePage.h"

namespace nmplimo {

SalidaEnFondo::SalidaEnFondo(ArchivoSalida& salida, const FormatoSalida& formato)
    : mSalida(salida), mFormato(formato), mCp(formato.paginaCodigos()), mSeparador(formato.separador()),
      mLote(loteNuevo()),
      mTrabajo([this](std::unique_ptr<Lote>& lote) { escribir(*lote); }, 1) {}

std::unique_ptr<SalidaEnFondo::Lote> SalidaEnFondo::loteNuevo() {
    auto lote = std::make_unique<Lote>();
    lote->registros.resize(kPorLote);
    return lote;
}

void SalidaEnFondo::escribir(Lote& lote) {
    const size_t usados = lote.usados;
    lote.usados = 0;
    for (size_t i = 0; i < usados; ++i) {
        mTexto.resize(0);
        if (mHayRegistros) mTexto += mSeparador;
        mFormato.agregarRegistro(lote.registros[i], mTexto);
        mSalida.writeText(mTexto, mCp);
        mHayRegistros = true;
    }
}

void SalidaEnFondo::confirmar() {
    if (++mLote->usados < kPorLote) return;
    mTrabajo.give(std::move(mLote));
    // At most three batches live: this one, one waiting and one being written.
    if (!mTrabajo.takeBack(mLote)) mLote = loteNuevo();
}

void SalidaEnFondo::terminar() {
    mTrabajo.wait();
    // The last, partial batch: the thread is idle, so this one writes it.
    escribir(*mLote);
}

} // namespace nmplimo
